/*
 * Turns a camera's lens fields and its node's pose into view and projection matrices, and converts
 * between screen pixels and world space. The projection and both conversions take their angle from
 * safeFov(), so they agree on what lies where. No result is kept, so a changed field counts from
 * the next call.
 */
#include "platform/render/camera.h"

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"

namespace platform {

float Camera::safeFov() const { return std::isfinite(fieldOfView) ? mathf::clamp(fieldOfView, 1, 179) : 60; }
float Camera::safeNear() const { return std::isfinite(nearClipPlane) && nearClipPlane > 1e-3f ? nearClipPlane : 0.01f; }
float Camera::safeFar() const {
  float n = safeNear();
  // Near 0.3 with far 0.3 gives 1000.3, as equal planes would make the projection divide by zero.
  return std::isfinite(farClipPlane) && farClipPlane > n * 1.001f ? farClipPlane : n + 1000;
}

// Unit scale keeps a scaled node from stretching the view.
Mat4 Camera::viewMatrix() const { return Mat4::trs(node().position(), node().rotation(), Vec3::one()).inverse(); }

Mat4 Camera::projectionMatrix(float aspect) const {
  // Negated so that NaN also becomes 1.
  if (!(aspect > 1e-4f)) aspect = 1;
  return Mat4::perspective(safeFov(), aspect, safeNear(), safeFar());
}

Ray Camera::screenPointToRay(float px, float py, float w, float h) const {
  if (!(w > 0) || !(h > 0)) return {node().position(), node().forward()};
  float aspect = w / h;
  float t = std::tan(safeFov() * kDeg2Rad * 0.5f);
  float nx = (px / w) * 2 - 1, ny = 1 - (py / h) * 2;
  // On a square screen at 60 degrees, pixel (0, 0) gives about (-0.577, 0.577, 1).
  Vec3 local{nx * t * aspect, ny * t, 1};
  return {node().position(), node().transformDirection(local.normalized())};
}

Vec3 Camera::worldToScreenPoint(Vec3 p, float w, float h) const {
  Vec3 v = viewMatrix().transformPoint(p);
  // Dividing by a negative depth would mirror the point, so check z before using x and y.
  if (v.z < 1e-6f) return {-1, -1, v.z};
  float t = std::tan(safeFov() * kDeg2Rad * 0.5f);
  float nx = v.x / (v.z * t * (w / h)), ny = v.y / (v.z * t);
  return {(nx + 1) * 0.5f * w, (1 - ny) * 0.5f * h, v.z};
}

Camera* Camera::main(const Engine& engine) {
  for (Node* n : engine.findAllWithTag("MainCamera"))
    for (Camera* c : n->getComponents<Camera>())
      if (c->enabled()) return c;
  return nullptr;
}

Camera* Camera::main(const std::vector<Camera*>& cameras) {
  for (Camera* c : cameras)
    if (c->enabled() && c->node().tag == "MainCamera") return c;
  return nullptr;
}

void Camera::dump(nlohmann::json& out) const {
  out["fieldOfView"] = fieldOfView;
  out["nearClipPlane"] = nearClipPlane;
  out["farClipPlane"] = farClipPlane;
  out["depth"] = depth;
}

}  // namespace platform
