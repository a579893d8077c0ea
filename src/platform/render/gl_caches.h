#pragma once
// The OpenGL backend's GPU caches: each mesh's and merged item's buffers, uploaded from
// copies made on the thread that owns the scene, the textures of its images, the copies of
// materials and images a frame drawn on the drawing thread reads, and their eviction once
// unused for a while. Internal to the OpenGL backend.

#include <epoxy/gl.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/draw_list.h"
#include "platform/render/image.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/render_frame.h"

namespace platform::gl {

struct Job;

// Interleaved vertex as uploaded: 36 bytes.
struct GpuVertex {
  float p[3];
  float n[3];
  float uv[2];
  uint8_t c[4];
};

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  uint64_t version = 0;
  size_t vertexCount = 0, indexCount = 0;
  uint64_t lastUsed = 0;
};

struct GpuTexture {
  GLuint id = 0;
  uint64_t version = ~0ull;
  int w = 0, h = 0;
  uint64_t lastUsed = 0;
};

// Inverse transpose of the upper 3x3 of a model matrix, column-major.
inline void normalMatrix(const Mat4& m, float out[9]) {
  Mat4 inv = m.inverse();
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) out[c * 3 + r] = inv.at(c, r);
}

constexpr uint64_t kEvictAfterFrames = 180;

inline uint64_t hashMix(uint64_t h, uint64_t v) { return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)); }

// A material's glossiness, 0 matte .. 1 shiny; 0.15 where it sets none.
inline float glossOf(const Material& m) {
  return mathf::clamp01(m.hasFloat("_Glossiness") ? m.getFloat("_Glossiness") : 0.15f);
}

// What a frame's drawing uploads, made from the scene's meshes on the thread that owns them:
// a mesh's buffers (keyed by the mesh) or a merged item's (by its slot).
struct Upload {
  const Mesh* mesh = nullptr;
  int mergedSlot = -1;
  std::vector<GpuVertex> vertices;
  std::vector<uint32_t> indices;
};

struct GlCaches {
  std::unordered_map<const Mesh*, GpuMesh> meshes;
  std::vector<GpuMesh> merged;  // by RenderFrame::merged index
  std::unordered_map<const Image*, GpuTexture> textures;
  uint64_t frameNo = 0;

  // Copies of the images a frame draws, made again when one changes (version or size), for
  // the drawing thread to read while the scene edits or frees the originals. A copy's
  // version is new, so that a texture kept for a copy since freed is never taken for another.
  struct ImageSnap {
    uint64_t version = 0;
    int w = 0, h = 0;
    std::shared_ptr<const Image> copy;
    uint64_t lastUsed = 0;
  };
  std::unordered_map<const Image*, ImageSnap> imageSnaps;
  uint64_t snapSerial = 0;

  const Image* snapshot(const Image* img, std::vector<std::shared_ptr<const Image>>& held) {
    if (!img) return nullptr;
    ImageSnap& s = imageSnaps[img];
    s.lastUsed = prepared;
    if (!s.copy || s.version != img->version || s.w != img->width || s.h != img->height) {
      auto copy = std::make_shared<Image>(*img);
      copy->version = ++snapSerial;
      s = {img->version, img->width, img->height, std::move(copy), prepared};
    }
    held.push_back(s.copy);
    return s.copy.get();
  }

  // The job's items drawn with copies of their materials (their textures copied too): the
  // scene goes on setting its materials while the thread draws.
  void snapshotMaterials(Job& job);

  // Fills a mesh's buffers (made on first use, attributes bound once).
  static void store(GpuMesh& g, const std::vector<GpuVertex>& v, const std::vector<uint32_t>& idx, GLenum usage) {
    const bool fresh = !g.vao;
    if (fresh) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(1, &g.vbo);
      glGenBuffers(1, &g.ibo);
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(GpuVertex)), v.data(), usage);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 4), idx.data(), usage);
    if (fresh) {
      const GLsizei stride = sizeof(GpuVertex);
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, p)));
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, n)));
      glEnableVertexAttribArray(2);
      glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, uv)));
      glEnableVertexAttribArray(3);
      glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, c)));
    }
    glBindVertexArray(0);
    g.vertexCount = v.size();
    g.indexCount = idx.size();
  }

  // Appends a mesh's vertices, moved by `model` (normals by `normal`, column-major 3x3 as
  // the shader's uNormalMatrix), to `out`; positionsOnly leaves the other channels zero.
  // With `paint`, its colour times the mesh's goes into the vertices and its glossiness into
  // their first texture coordinate (MergedParts::painted).
  static void appendVertices(const Mesh& m, const Mat4& model, const float* normal, bool positionsOnly,
                             std::vector<GpuVertex>& out, const Material* paint = nullptr) {
    Color tint = Color::white();
    float gloss = 0;
    if (paint) {
      const Vec4 c = paint->getVector("_Color");
      tint = {c.x, c.y, c.z, c.w};
      gloss = glossOf(*paint);
    }
    const size_t base = out.size();
    out.resize(base + m.positions.size());
    const float* a = model.m;  // column-major
    for (size_t i = 0; i < m.positions.size(); ++i) {
      GpuVertex& g = out[base + i];
      const Vec3 q = m.positions[i];
      g = GpuVertex{{a[0] * q.x + a[4] * q.y + a[8] * q.z + a[12], a[1] * q.x + a[5] * q.y + a[9] * q.z + a[13],
                     a[2] * q.x + a[6] * q.y + a[10] * q.z + a[14]},
                    {},
                    {},
                    {}};
      if (positionsOnly) continue;
      const Vec3 n = i < m.normals.size() ? m.normals[i] : Vec3::up();
      for (int r = 0; r < 3; ++r) g.n[r] = normal[r] * n.x + normal[3 + r] * n.y + normal[6 + r] * n.z;
      const Vec2 uv = paint ? Vec2{gloss, 0} : i < m.uvs.size() ? m.uvs[i] : Vec2{};
      g.uv[0] = uv.x;
      g.uv[1] = uv.y;
      Color color = i < m.colors.size() ? m.colors[i] : Color::white();
      if (paint) color = {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a};
      const uint32_t c = paint || i < m.colors.size() ? packColor(color) : 0xffffffffu;
      g.c[0] = uint8_t(c);
      g.c[1] = uint8_t(c >> 8);
      g.c[2] = uint8_t(c >> 16);
      g.c[3] = uint8_t(c >> 24);
    }
  }

  // Main side (the thread that owns the scene): what the GL side holds of each mesh and
  // merged slot, so that a frame's uploads are made here from the meshes, and the GL side
  // never reads a mesh (the drawing thread cannot: the scene goes on changing meanwhile).
  struct MeshSeen {
    uint64_t version = 0;
    size_t vertexCount = 0, indexCount = 0;
    uint64_t lastUsed = 0;
  };
  std::unordered_map<const Mesh*, MeshSeen> meshSeen;
  std::vector<uint64_t> mergedSignatures;  // by RenderFrame::merged index, 0: nothing uploaded
  uint64_t prepared = 0;                   // frames prepared

  // The uploads of the meshes frame f draws that the GL side lacks or holds at an older
  // version, and (every 60 frames) the meshes unused for a while, to free.
  void prepare(const RenderFrame& f, std::vector<Upload>& uploads, std::vector<const Mesh*>& evicted) {
    ++prepared;
    auto visit = [&](uint32_t i) {
      const DrawItem& it = f.items[i];
      if (it.merged >= 0) {
        prepareMerged(f, it, uploads);
        return;
      }
      const Mesh& m = *it.mesh;
      MeshSeen& seen = meshSeen[&m];
      seen.lastUsed = prepared;
      if (seen.version == m.version && seen.vertexCount == m.positions.size() && seen.indexCount == m.indices.size())
        return;
      seen = {m.version, m.positions.size(), m.indices.size(), prepared};
      Upload& u = uploads.emplace_back();
      u.mesh = &m;
      const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
      appendVertices(m, Mat4{}, identity, false, u.vertices);  // the identity keeps every value exactly
      u.indices = m.indices;
    };
    for (uint32_t i : f.shadowCasters) visit(i);
    for (const ViewData& v : f.views)
      for (uint32_t i : v.visible) visit(i);
    if (prepared % 60 == 0)
      for (auto it = meshSeen.begin(); it != meshSeen.end();) {
        if (prepared - it->second.lastUsed > kEvictAfterFrames) {
          evicted.push_back(it->first);
          it = meshSeen.erase(it);
        } else {
          ++it;
        }
      }
  }

  // A merged item's vertices in world space, made again when a part moved or changed since
  // its slot was last filled (parked bicycles cost nothing).
  void prepareMerged(const RenderFrame& f, const DrawItem& item, std::vector<Upload>& uploads) {
    const MergedParts& mp = f.merged[size_t(item.merged)];
    uint64_t signature = item.shadowOnly ? 0x5a : mp.painted ? 0x3c : 0xa5;
    for (uint32_t i : mp.parts) {
      const DrawItem& part = f.items[i];
      signature = hashMix(signature, reinterpret_cast<uintptr_t>(part.mesh));
      signature = hashMix(signature, part.mesh->version);
      if (mp.painted) {
        signature = hashMix(signature, reinterpret_cast<uintptr_t>(part.material));
        signature = hashMix(signature, part.material->version());
      }
      uint32_t bits[16];
      std::memcpy(bits, part.model.m, sizeof bits);
      for (uint32_t b : bits) signature = hashMix(signature, b);
    }
    signature |= 1;  // never 0, which marks an empty slot
    if (mergedSignatures.size() <= size_t(item.merged)) mergedSignatures.resize(size_t(item.merged) + 1, 0);
    if (mergedSignatures[size_t(item.merged)] == signature) return;
    mergedSignatures[size_t(item.merged)] = signature;
    Upload& u = uploads.emplace_back();
    u.mergedSlot = item.merged;
    for (uint32_t i : mp.parts) {
      const DrawItem& part = f.items[i];
      const uint32_t base = uint32_t(u.vertices.size());
      float nm[9];
      normalMatrix(part.model, nm);
      appendVertices(*part.mesh, part.model, nm, item.shadowOnly, u.vertices, mp.painted ? part.material : nullptr);
      for (uint32_t k : part.mesh->indices) u.indices.push_back(base + k);
    }
  }

  // GL side: fills the buffers prepare() made and frees the evicted ones.
  void apply(const std::vector<Upload>& uploads, const std::vector<const Mesh*>& evicted) {
    for (const Upload& u : uploads) {
      if (u.mesh) {
        store(meshes[u.mesh], u.vertices, u.indices, GL_STATIC_DRAW);
      } else {
        if (merged.size() <= size_t(u.mergedSlot)) merged.resize(size_t(u.mergedSlot) + 1);
        store(merged[size_t(u.mergedSlot)], u.vertices, u.indices, GL_STREAM_DRAW);
      }
    }
    for (const Mesh* m : evicted) {
      auto it = meshes.find(m);
      if (it == meshes.end()) continue;
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ibo);
      meshes.erase(it);
    }
  }

  // An item's buffers as apply() filled them (none: nothing to draw).
  const GpuMesh& buffersOf(const DrawItem& it) const {
    static const GpuMesh none;
    if (it.merged >= 0) return size_t(it.merged) < merged.size() ? merged[size_t(it.merged)] : none;
    auto found = meshes.find(it.mesh);
    return found != meshes.end() ? found->second : none;
  }

  GLuint texture(const Image& img) {
    GpuTexture& t = textures[&img];
    t.lastUsed = frameNo;
    if (t.id && t.version == img.version && t.w == img.width && t.h == img.height) return t.id;
    if (!t.id) glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (img.channels == 1)
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, img.width, img.height, 0, GL_RED, GL_UNSIGNED_BYTE, img.pixels.data());
    else
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    t.version = img.version;
    t.w = img.width;
    t.h = img.height;
    return t.id;
  }

  // Frees the textures unused for a while (meshes: see prepare()).
  void evict() {
    for (auto it = textures.begin(); it != textures.end();) {
      if (frameNo - it->second.lastUsed > kEvictAfterFrames) {
        glDeleteTextures(1, &it->second.id);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
  }
};

}  // namespace platform::gl
