#pragma once
// A material: the shader it is drawn with, its main colour "_Color", and named vectors,
// floats, matrices, textures and tags. Renderers hold materials through shared_ptr so that
// several of them can share one (a forest of trees, one water surface).

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/math.h"
#include "platform/render/image.h"

namespace platform {

// Shader names the drawing backends know. Unknown names draw as "standard".
namespace shaders {
inline constexpr const char* Standard = "standard";  // sun + ambient + lamp, shadows, fog
inline constexpr const char* Unlit = "unlit";        // colour only, fog
inline constexpr const char* Water = "water";        // standard + scrolling waves
// Standard lighting on a card that turns about the vertical to face the camera: each vertex
// stands on the card's axis at its world position, uv.x is its offset to the card's right
// (m), and its normal is (right, up, towards the camera) in the card's own frame.
inline constexpr const char* Card = "card";
}  // namespace shaders

class Material {
 public:
  Material() = default;
  explicit Material(std::string shader, Color color = Color::white()) : shader_(std::move(shader)) { setColor(color); }

  const std::string& shader() const { return shader_; }
  void setShader(std::string s) {
    shader_ = std::move(s);
    ++version_;
  }

  // Main colour, the vector "_Color".
  Color color() const;
  void setColor(Color c);

  // Named properties; a read of an absent name gives zero (identity for matrices).
  void setVector(std::string_view name, Vec4 v);
  Vec4 getVector(std::string_view name) const;
  bool hasVector(std::string_view name) const;
  void setFloat(std::string_view name, float v);
  float getFloat(std::string_view name) const;
  bool hasFloat(std::string_view name) const;
  void setMatrix(std::string_view name, const Mat4& m);
  Mat4 getMatrix(std::string_view name) const;
  bool hasMatrix(std::string_view name) const;
  // Textures are not owned: the image must outlive the material's use.
  void setTexture(std::string_view name, const Image* image);
  const Image* getTexture(std::string_view name) const;
  // Tags are strings (e.g. "WATERMODE"); an absent tag reads as empty.
  std::string getTag(std::string_view name) const;
  void setTag(std::string_view name, std::string value);

  const std::map<std::string, Vec4, std::less<>>& vectors() const { return vectors_; }
  const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
  const std::map<std::string, Mat4, std::less<>>& matrices() const { return matrices_; }
  const std::map<std::string, const Image*, std::less<>>& textures() const { return textures_; }
  // Bumped on every change.
  uint64_t version() const { return version_; }

  void dump(nlohmann::json& out) const;

 private:
  std::string shader_ = shaders::Standard;
  std::map<std::string, Vec4, std::less<>> vectors_;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, Mat4, std::less<>> matrices_;
  std::map<std::string, const Image*, std::less<>> textures_;
  std::map<std::string, std::string, std::less<>> tags_;
  uint64_t version_ = 1;
};

// The water material: the wave properties the water shader reads, with calm defaults.
// "WaveSpeed" (x, y: scroll of the first pattern, z, w: of the second; pattern repeats per
// 40 s of game clock), "_WaveScale" (metres per repeat of the first pattern, > 0).
// "_WaveMatrix" and "_WaveMatrix2" map world (x, z, 0, 1) to the two pattern coordinates;
// the world behaviour that scrolls the waves rewrites them every frame.
std::shared_ptr<Material> makeWaterMaterial(Color color = {0.12f, 0.38f, 0.55f, 0.85f});

}  // namespace platform
