/*
 * Keeps a material's named properties in one map per kind of value and writes most of them out as
 * JSON. Setters replace or add an entry and raise the version, even when the value is the same;
 * getters fall back to a default for an absent name. The main colour has no field of its own: it
 * is the vector "_Color".
 */
#include "platform/render/material.h"

#include <nlohmann/json.hpp>

namespace platform {

// A default-constructed material has no "_Color" until one is set, so this reads as the absent
// vector.
Color Material::color() const {
  Vec4 v = getVector("_Color");
  return {v.x, v.y, v.z, v.w};
}
void Material::setColor(Color c) { setVector("_Color", {c.r, c.g, c.b, c.a}); }

void Material::setVector(std::string_view name, Vec4 v) {
  vectors_.insert_or_assign(std::string(name), v);
  ++version_;
}
Vec4 Material::getVector(std::string_view name) const {
  auto it = vectors_.find(name);
  return it == vectors_.end() ? Vec4{} : it->second;
}
bool Material::hasVector(std::string_view name) const { return vectors_.find(name) != vectors_.end(); }

void Material::setFloat(std::string_view name, float v) {
  floats_.insert_or_assign(std::string(name), v);
  ++version_;
}
float Material::getFloat(std::string_view name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}
bool Material::hasFloat(std::string_view name) const { return floats_.find(name) != floats_.end(); }

void Material::setMatrix(std::string_view name, const Mat4& m) {
  matrices_.insert_or_assign(std::string(name), m);
  ++version_;
}
Mat4 Material::getMatrix(std::string_view name) const {
  auto it = matrices_.find(name);
  return it == matrices_.end() ? Mat4{} : it->second;
}
bool Material::hasMatrix(std::string_view name) const { return matrices_.find(name) != matrices_.end(); }

void Material::setTexture(std::string_view name, const Image* image) {
  textures_.insert_or_assign(std::string(name), image);
  ++version_;
}
// Null means either an absent name or a null image that was set.
const Image* Material::getTexture(std::string_view name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : it->second;
}

std::string Material::getTag(std::string_view name) const {
  auto it = tags_.find(name);
  return it == tags_.end() ? std::string{} : it->second;
}
void Material::setTag(std::string_view name, std::string value) {
  tags_.insert_or_assign(std::string(name), std::move(value));
  ++version_;
}

// Matrices are left out. A group such as "floats" appears only when it has an entry, and "_Color"
// is written just once, as "color".
void Material::dump(nlohmann::json& out) const {
  out["shader"] = shader_;
  Color c = color();
  out["color"] = {c.r, c.g, c.b, c.a};
  for (auto& [k, v] : vectors_)
    if (k != "_Color") out["vectors"][k] = {v.x, v.y, v.z, v.w};
  for (auto& [k, v] : floats_) out["floats"][k] = v;
  for (auto& [k, v] : tags_) out["tags"][k] = v;
  // A texture by its size, px (0 x 0 while the picture is not drawn yet).
  for (auto& [k, v] : textures_)
    if (v) out["textures"][k] = {v->width, v->height};
}

std::shared_ptr<Material> makeWaterMaterial(Color color) {
  auto m = std::make_shared<Material>(shaders::Water, color);
  m->setVector("WaveSpeed", {19, 9, -16, -7});
  m->setFloat("_WaveScale", 4.0f);
  // 0.25 is 1 / _WaveScale, so 8 m of world span 2 repeats; the two must change together.
  Mat4 still = Mat4::trs({}, {}, {0.25f, 0.25f, 1});
  m->setMatrix("_WaveMatrix", still);
  // 0.1125 is 0.45 * 0.25, which makes the second pattern's repeat about 8.9 m.
  m->setMatrix("_WaveMatrix2", Mat4::trs({}, {}, {0.1125f, 0.1125f, 0.45f}));
  return m;
}

}  // namespace platform
