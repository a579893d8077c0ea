#include "platform/render/gl_renderer.h"

#include <epoxy/gl.h>

#include <time.h>

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/render/gl_shaders.h"
#include "platform/render/png_writer.h"

namespace platform {

namespace {

struct Program {
  GLuint id = 0;
  uint64_t viewStamp = 0;  // the view whose uniforms it holds
  // The model matrix it holds (uModel, uNormalMatrix): most items are batches in world space,
  // and a uniform set again to the same value still costs the driver a state change per draw.
  Mat4 model;
  bool holdsModel = false;
  // The lamps it holds this view (bits of RenderFrame::lamps), ~0u: none set yet.
  uint32_t lamps = ~0u;
  std::unordered_map<std::string, GLint> locs;
  GLint loc(const char* name) {
    auto it = locs.find(name);
    if (it != locs.end()) return it->second;
    GLint l = glGetUniformLocation(id, name);
    locs.emplace(name, l);
    return l;
  }
};

GLuint compile(GLenum type, const std::string& src, std::string& err) {
  GLuint s = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint okFlag = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &okFlag);
  if (!okFlag) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    err += log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

bool link(Program& prog, const char* vs, const char* fs, const char* version, std::string& err) {
  GLuint v = compile(GL_VERTEX_SHADER, std::string(version) + vs, err);
  GLuint f = compile(GL_FRAGMENT_SHADER, std::string(version) + fs, err);
  if (!v || !f) return false;
  prog.id = glCreateProgram();
  glAttachShader(prog.id, v);
  glAttachShader(prog.id, f);
  glLinkProgram(prog.id);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint okFlag = 0;
  glGetProgramiv(prog.id, GL_LINK_STATUS, &okFlag);
  if (!okFlag) {
    char log[2048] = {};
    glGetProgramInfoLog(prog.id, sizeof log, nullptr, log);
    err += log;
    return false;
  }
  return true;
}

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

struct Target {
  GLuint fbo = 0, color = 0, depth = 0;
  int w = 0, h = 0, samples = 0;
  void release() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (color) glDeleteRenderbuffers(1, &color);
    if (depth) glDeleteRenderbuffers(1, &depth);
    fbo = color = depth = 0;
    w = h = samples = 0;
  }
  // (Re)creates the target at this size; false when the driver refuses it.
  bool ensure(int width, int height, int wantSamples, bool withDepth) {
    if (fbo && w == width && h == height && samples == wantSamples) return true;
    release();
    w = width;
    h = height;
    samples = wantSamples;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    if (withDepth) {
      glGenRenderbuffers(1, &depth);
      glBindRenderbuffer(GL_RENDERBUFFER, depth);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    }
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
};

void setVec3(Program& p, const char* n, Vec3 v) { glUniform3f(p.loc(n), v.x, v.y, v.z); }
void setColor3(Program& p, const char* n, Color c) { glUniform3f(p.loc(n), c.r, c.g, c.b); }
void setMat4(Program& p, const char* n, const Mat4& m) { glUniformMatrix4fv(p.loc(n), 1, GL_FALSE, m.m); }

// Inverse transpose of the upper 3x3 of a model matrix, column-major.
void normalMatrix(const Mat4& m, float out[9]) {
  Mat4 inv = m.inverse();
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) out[c * 3 + r] = inv.at(c, r);
}

constexpr uint64_t kEvictAfterFrames = 180;

uint64_t hashMix(uint64_t h, uint64_t v) { return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)); }

// Bit k set where lamps[k] (of the first RenderFrame::kMaxLamps, as many as the lit shader
// holds) reaches into `b`: the box's nearest point lies within its range.
uint32_t lampsReaching(const std::vector<LightData>& lamps, const Bounds& b) {
  uint32_t mask = 0;
  for (size_t k = 0; k < lamps.size() && k < size_t(RenderFrame::kMaxLamps); ++k) {
    const LightData& l = lamps[k];
    const Vec3 c{std::clamp(l.position.x, b.min.x, b.max.x), std::clamp(l.position.y, b.min.y, b.max.y),
                 std::clamp(l.position.z, b.min.z, b.max.z)};
    if ((c - l.position).lengthSquared() < l.range * l.range) mask |= 1u << k;
  }
  return mask;
}

// The lit shader's ambient light as base + slope * n.y for a surface of unit normal n:
// ambient * (0.65 + 0.35 * hemi / max(sky top's red, green, 0.05)), where hemi runs from the
// ground's colour facing down to the sky top's facing up.
void hemisphereAmbient(const SceneLook& L, Color& base, Color& slope) {
  const float top = std::max(std::max(L.skyTop.r, L.skyTop.g), 0.05f);
  auto channel = [&](float ambient, float sky, float ground, float& b, float& s) {
    const float k = ambient * 0.35f / top;
    b = ambient * 0.65f + k * (sky + ground) * 0.5f;
    s = k * (sky - ground) * 0.5f;
  };
  channel(L.ambient.r, L.skyTop.r, L.skyGround.r, base.r, slope.r);
  channel(L.ambient.g, L.skyTop.g, L.skyGround.g, base.g, slope.g);
  channel(L.ambient.b, L.skyTop.b, L.skyGround.b, base.b, slope.b);
  base.a = slope.a = 1;
}

// The glossiness below which quality 1 draws no highlight.
constexpr float kFaintestShine = 0.08f;

// A material's glossiness, 0 matte .. 1 shiny; 0.15 where it sets none.
float glossOf(const Material& m) {
  return mathf::clamp01(m.hasFloat("_Glossiness") ? m.getFloat("_Glossiness") : 0.15f);
}

}  // namespace

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A thread that runs the work posted to it in order; wait() returns when all of it is done.
class DrawingThread {
 public:
  DrawingThread() : thread_([this] { run(); }) {}
  ~DrawingThread() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void post(std::function<void()> work) {
    {
      std::lock_guard<std::mutex> lock(m_);
      queue_.push_back(std::move(work));
    }
    cv_.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return queue_.empty() && !busy_; });
  }
  // Runs `work` there and returns when it is done.
  void call(std::function<void()> work) {
    post(std::move(work));
    wait();
  }
  // The thread's CPU time spent on posted work; read after wait().
  double cpuSeconds() const { return cpu_; }

 private:
  void run() {
    for (;;) {
      std::function<void()> work;
      {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;
        work = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
      }
      const double c0 = threadCpuSeconds();
      work();
      const double c1 = threadCpuSeconds();
      {
        std::lock_guard<std::mutex> lock(m_);
        busy_ = false;
        cpu_ += c1 - c0;
      }
      cv_.notify_all();
    }
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  bool busy_ = false, stop_ = false;
  double cpu_ = 0;
  std::thread thread_;  // last: starts once the rest is made
};

// What a frame's drawing uploads, made from the scene's meshes on the thread that owns them:
// a mesh's buffers (keyed by the mesh) or a merged item's (by its slot).
struct Upload {
  const Mesh* mesh = nullptr;
  int mergedSlot = -1;
  std::vector<GpuVertex> vertices;
  std::vector<uint32_t> indices;
};

// One frame's drawing handed to the drawing thread, with everything it reads: the frame, its
// materials and images as they were, the meshes' uploads and the draw list.
struct Job {
  RenderFrame frame;
  bool direct = false;  // drawn straight into the window (see Impl::direct)
  std::vector<std::unique_ptr<Material>> materials;
  std::vector<std::shared_ptr<const Image>> images;
  std::vector<Upload> uploads;
  std::vector<const Mesh*> evicted;
  DrawList overlay;
};

// The switches of a lit program (see glsl::kLitFragment).
struct LitVariant {
  int shadowMode = 0;  // 0 none, 1 one filtered tap, 2 nine
  // The lamps it loops over, 0..RenderFrame::kMaxLamps: a count fixed in the shader, as the
  // software renderer runs every branch of a loop over a uniform count whatever it holds.
  int lamps = 0;
  bool water = false, unlit = false, specular = false, fog = false, card = false;
  bool textured = false;     // the material's "_MainTex" times its colour
  bool vertexGloss = false;  // glossiness in the first texture coordinate (MergedParts::painted)
  // 0 lit on each pixel; 1 at the corners (the cheap look); 2 all but the sun at the corners.
  int vertexLit = 0;
  int key() const {
    return shadowMode | int(water) << 2 | int(unlit) << 3 | int(specular) << 4 | lamps << 5 | int(fog) << 8 |
           int(card) << 9 | int(textured) << 10 | int(vertexGloss) << 11 | int(vertexLit) << 12;
  }
  std::string defines() const {
    auto def = [](const char* name, int v) { return std::string("#define ") + name + " " + std::to_string(v) + "\n"; };
    return def("SHADOW_MODE", shadowMode) + def("WATER", water) + def("UNLIT", unlit) + def("SPECULAR", specular) +
           def("LAMPS", lamps) + def("FOG", fog) + def("CARD", card) + def("TEXTURED", textured) +
           def("VERTEX_GLOSS", vertexGloss) + def("VERTEX_LIT", vertexLit);
  }
};

struct GlRenderer::Impl {
  const char* version = "#version 330 core\n";
  bool gles = false;
  std::vector<GLsizei> rangeCounts;
  std::vector<const void*> rangeOffsets;
  Program shadow, sky, overlay;
  std::unordered_map<int, Program> lit;  // by LitVariant::key, built on first use
  std::string litError;
  GLuint emptyVao = 0;
  std::unordered_map<const Mesh*, GpuMesh> meshes;
  std::vector<GpuMesh> merged;  // by RenderFrame::merged index
  std::unordered_map<const Image*, GpuTexture> textures;
  GLuint overlayVao = 0, overlayVbo = 0, overlayIbo = 0;
  std::vector<const DrawBatch*> overlayOrder;
  std::vector<DrawVertex> overlayVertices;
  std::vector<uint32_t> overlayIndices;
  std::vector<size_t> overlayFirst;  // per batch of overlayOrder (and one past): its first index
  Target scene, resolved;
  // The target the screen batches go onto and the window shows: the scene's own unless it is
  // multisampled.
  const Target& shown() const { return scene.samples > 0 ? resolved : scene; }
  GLuint shadowFbo = 0, shadowTex = 0;
  int shadowSize = 0;
  uint64_t frameNo = 0;
  int maxSamples = 0;
  bool haveFrame = false;
  int draws = 0;
  size_t tris = 0;
  // Mesa's software renderer (llvmpipe) bins what it is given and rasterises it on its own
  // threads only when it is flushed. Flushed every kFlushTriangles, it rasterises the start
  // of a frame while it is given the rest: level 21 draws 14-18 per cent faster on two
  // rasteriser threads. A tiling GPU would store and load its tiles again at each flush,
  // so only that renderer gets them.
  static constexpr size_t kFlushTriangles = 3000;
  bool flushInParts = false;
  size_t flushedAt = 0;  // tris at the last flush
  // The window's depth bits: with 24 or more a plain (not multisampled) frame is drawn
  // straight into the window, unless frames are kept (GlRenderer::keepFrames).
  int windowDepth = 0;
  bool keep = true;
  bool direct = false;  // GL side: the frame being drawn goes straight into the window
  // What the last frame's passes drew (published to stats_ on the main side).
  int sceneDraws = 0, overlayDraws = 0;
  size_t sceneTris = 0;

  // Drawing on a thread of its own (GlRenderer::drawOnThread): the thread, and the job the
  // frame being prepared hands it.
  std::unique_ptr<DrawingThread> thread;
  std::shared_ptr<Job> job;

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
  void snapshotMaterials(Job& job) {
    std::unordered_map<const Material*, const Material*> copies;
    for (DrawItem& it : job.frame.items) {
      if (!it.material) continue;
      auto [at, fresh] = copies.try_emplace(it.material, nullptr);
      if (fresh) {
        auto copy = std::make_unique<Material>(*it.material);
        for (const auto& [name, img] : it.material->textures())
          if (img) copy->setTexture(name, snapshot(img, job.images));
        at->second = copy.get();
        job.materials.push_back(std::move(copy));
      }
      it.material = at->second;
    }
    if (prepared % 60 == 0)
      for (auto it = imageSnaps.begin(); it != imageSnaps.end();)
        it = prepared - it->second.lastUsed > kEvictAfterFrames ? imageSnaps.erase(it) : std::next(it);
  }

  // The lit program of a variant; nullptr when it does not build (litError says why).
  Program* litProgram(const LitVariant& v) {
    auto it = lit.find(v.key());
    if (it != lit.end()) return it->second.id ? &it->second : nullptr;
    Program& p = lit[v.key()];
    std::string head = std::string(version) + v.defines() + glsl::kLitLighting;
    if (!link(p, glsl::kLitVertex, glsl::kLitFragment, head.c_str(), litError)) {
      p.id = 0;
      return nullptr;
    }
    return &p;
  }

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

  // Draws item i's mesh (bound) as its pass keeps it, and flushes the software renderer
  // every kFlushTriangles (flushInParts).
  void drawParts(const GpuMesh& g, uint32_t i, const DrawRanges& parts) {
    drawRanges(g, i, parts);
    if (flushInParts && tris - flushedAt >= kFlushTriangles) {
      glFlush();
      flushedAt = tris;
    }
  }

  // Item i's mesh, whole or the ranges its pass keeps of it: one call for all of them where
  // the context has glMultiDrawElements (OpenGL ES 3.0 has not).
  void drawRanges(const GpuMesh& g, uint32_t i, const DrawRanges& parts) {
    ++draws;
    if (parts.whole(i)) {
      glDrawElements(GL_TRIANGLES, GLsizei(g.indexCount), GL_UNSIGNED_INT, nullptr);
      tris += g.indexCount / 3;
      return;
    }
    rangeCounts.clear();
    rangeOffsets.clear();
    for (uint32_t k = 0; k < parts.count[i]; ++k) {
      const DrawRanges::Range& r = parts.ranges[parts.first[i] + k];
      rangeCounts.push_back(GLsizei(r.indexCount));
      rangeOffsets.push_back(reinterpret_cast<const void*>(uintptr_t(r.firstIndex) * 4));
      tris += r.indexCount / 3;
    }
    if (gles) {
      for (size_t k = 0; k < rangeCounts.size(); ++k)
        glDrawElements(GL_TRIANGLES, rangeCounts[k], GL_UNSIGNED_INT, rangeOffsets[k]);
      draws += int(rangeCounts.size()) - 1;
    } else {
      glMultiDrawElements(GL_TRIANGLES, rangeCounts.data(), GL_UNSIGNED_INT, rangeOffsets.data(),
                          GLsizei(rangeCounts.size()));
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

  void ensureShadowMap(int size) {
    if (shadowSize == size) return;
    if (!shadowTex) glGenTextures(1, &shadowTex);
    if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    shadowSize = size;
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

GlRenderer::GlRenderer(Engine& engine, GlSurface& surface)
    : Renderer(engine), surface_(surface), impl_(std::make_unique<Impl>()) {
  if (surface.isGles()) impl_->version = "#version 300 es\n";
  impl_->gles = surface.isGles();
  const GLubyte* r = glGetString(GL_RENDERER);
  device_ = r ? reinterpret_cast<const char*>(r) : "unknown";
  impl_->flushInParts = device_.rfind("llvmpipe", 0) == 0;
  if (!surface.isGles() && epoxy_gl_version() < 33) {
    error_ = "OpenGL 3.3 is needed, the context has " + std::to_string(epoxy_gl_version());
    return;
  }
  std::string err;
  // The plainest and the richest lit programs are built now, so that a driver that refuses
  // the source says so at once; the others on first use.
  LitVariant plain, rich{2, true, false, true, true, true};
  if (!impl_->litProgram(plain) || !impl_->litProgram(rich)) {
    error_ = "shader build failed: " + impl_->litError;
    return;
  }
  if (!link(impl_->shadow, glsl::kShadowVertex, glsl::kShadowFragment, impl_->version, err) ||
      !link(impl_->sky, glsl::kSkyVertex, glsl::kSkyFragment, impl_->version, err) ||
      !link(impl_->overlay, glsl::kOverlayVertex, glsl::kOverlayFragment, impl_->version, err)) {
    error_ = "shader build failed: " + err;
    return;
  }
  glGenVertexArrays(1, &impl_->emptyVao);
  glGenVertexArrays(1, &impl_->overlayVao);
  glGenBuffers(1, &impl_->overlayVbo);
  glGenBuffers(1, &impl_->overlayIbo);
  glGetIntegerv(GL_MAX_SAMPLES, &impl_->maxSamples);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  GLint depthBits = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
  while (glGetError() != GL_NO_ERROR) {
  }
  impl_->windowDepth = depthBits;
  ok_ = true;
}

GlRenderer::~GlRenderer() {
  // The context may already be gone at exit; GL objects die with it. A drawing thread
  // finishes its work and hands the context back to the calling thread.
  if (impl_ && impl_->thread) {
    impl_->thread->call([this] { surface_.makeCurrent(false); });
    impl_->thread.reset();
    surface_.makeCurrent(true);
  }
}

void GlRenderer::drawableSize(int& w, int& h) const {
  surface_.drawableSize(w, h);
  if (w <= 0 || h <= 0) Renderer::drawableSize(w, h);
}

void GlRenderer::drawScene(const RenderFrame& f) {
  if (!ok_) return;
  Impl& I = *impl_;
  // Straight into the window where nothing needs the picture kept and it fills the window:
  // the copy from an offscreen target costs the software renderer a tenth of a frame.
  int ww = 0, wh = 0;
  surface_.drawableSize(ww, wh);
  const bool direct = !I.keep && f.quality < 2 && I.windowDepth >= 24 && ww == f.width && wh == f.height;
  if (!I.thread) {
    std::vector<Upload> uploads;
    std::vector<const Mesh*> evicted;
    I.prepare(f, uploads, evicted);
    I.apply(uploads, evicted);
    I.direct = direct;
    drawSceneNow(f);
    stats_.drawCalls = I.sceneDraws;
    stats_.triangles = I.sceneTris;
    return;
  }
  // The thread finished the last frame before the walk began (waitForDrawing): its figures
  // stand for this one's.
  stats_.drawCalls = I.sceneDraws + I.overlayDraws;
  stats_.triangles = I.sceneTris;
  auto job = std::make_shared<Job>();
  job->frame = f;
  job->direct = direct;
  I.snapshotMaterials(*job);
  I.prepare(f, job->uploads, job->evicted);
  I.job = job;
  I.thread->post([this, job] {
    impl_->apply(job->uploads, job->evicted);
    impl_->direct = job->direct;
    drawSceneNow(job->frame);
  });
}

void GlRenderer::drawSceneNow(const RenderFrame& f) {
  Impl& I = *impl_;
  ++I.frameNo;
  I.draws = 0;
  I.tris = 0;
  I.flushedAt = 0;
  int samples = f.quality >= 2 ? std::min(4, I.maxSamples) : 0;
  if (I.direct) {
    I.scene.release();
    I.resolved.release();
  } else {
    if (!I.scene.ensure(f.width, f.height, samples, true) && samples > 0) I.scene.ensure(f.width, f.height, 0, true);
    // A multisampled scene is resolved into a plain target for the screen batches; a plain
    // one takes them itself, which spares a copy of the whole picture every frame.
    if (I.scene.samples > 0)
      I.resolved.ensure(f.width, f.height, 0, false);
    else
      I.resolved.release();
  }
  const GLuint sceneFbo = I.direct ? 0 : I.scene.fbo;

  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  glDisable(GL_BLEND);

  // Shadow pass.
  bool shadows = !f.shadowCasters.empty();
  if (shadows) {
    int size = f.quality >= 2 ? 2048 : 1024;
    I.ensureShadowMap(size);
    glBindFramebuffer(GL_FRAMEBUFFER, I.shadowFbo);
    glViewport(0, 0, size, size);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Front faces culled: the back sides write depth, which keeps lit faces free of acne.
    glCullFace(GL_FRONT);
    glUseProgram(I.shadow.id);
    for (uint32_t i : f.shadowCasters) {
      const DrawItem& it = f.items[i];
      const GpuMesh& g = I.buffersOf(it);
      if (!g.vao) continue;
      // One matrix per draw rather than a product per vertex in the shader.
      setMat4(I.shadow, "uModelViewProj", f.shadowViewProjection * it.model);
      glBindVertexArray(g.vao);
      I.drawParts(g, i, f.shadowParts);
    }
    glCullFace(GL_BACK);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
  glViewport(0, 0, f.width, f.height);
  const SceneLook& L = f.look;
  Color sunColor = f.hasSun ? f.sun.color : Color(0, 0, 0, 1);
  Vec3 sunDir = f.hasSun ? f.sun.direction : Vec3{0, -1, 0};
  Color hemiBase, hemiSlope;
  hemisphereAmbient(L, hemiBase, hemiSlope);
  // From the world to the shadow map's texture coordinates and depth (0..1 each).
  const Mat4 shadowMatrix = Mat4::trs({0.5f, 0.5f, 0.5f}, Quat{}, {0.5f, 0.5f, 0.5f}) * f.shadowViewProjection;

  bool first = true;
  uint64_t viewStamp = I.frameNo << 8;
  if (f.views.empty()) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  for (const ViewData& v : f.views) {
    if (first || v.clearMode != ClearMode::DepthOnly) {
      Color c = v.clearMode == ClearMode::SolidColor ? v.clearColor : L.skyHorizon;
      glClearColor(c.r, c.g, c.b, 1);
      glDepthMask(GL_TRUE);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
      glDepthMask(GL_TRUE);
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    first = false;

    ++viewStamp;
    int shadowMode = shadows ? (f.quality >= 2 ? 2 : 1) : 0;
    // Binds the lit program of a variant, with this view's uniforms set on its first use.
    Program* bound = nullptr;
    auto useLit = [&](const LitVariant& variant) -> Program* {
      Program* P = I.litProgram(variant);
      if (!P) return nullptr;
      if (P != bound) glUseProgram(P->id);
      bound = P;
      if (P->viewStamp == viewStamp) return P;
      P->viewStamp = viewStamp;
      setMat4(*P, "uViewProj", v.viewProjection);
      setMat4(*P, "uShadowMatrix", shadowMatrix);
      setVec3(*P, "uEye", v.eye);
      setColor3(*P, "uHemiBase", hemiBase);
      setColor3(*P, "uHemiSlope", hemiSlope);
      setColor3(*P, "uSkyTop", L.skyTop);
      setColor3(*P, "uSkyHorizon", L.skyHorizon);
      setVec3(*P, "uSunDir", sunDir);
      setColor3(*P, "uSunColor", sunColor);
      setColor3(*P, "uFogColor", L.fogColor);
      glUniform1f(P->loc("uFogScale"), L.fogDensity * L.fogDensity * 1.44269504f);
      P->lamps = ~0u;
      glUniform1i(P->loc("uShadowMap"), 0);
      glUniform1i(P->loc("uMainTex"), 1);
      glUniform1f(P->loc("uShadowTexel"), shadows ? 1.0f / float(I.shadowSize) : 0.0f);
      glUniform1f(P->loc("uFaintestShine"), f.quality == 1 ? kFaintestShine : 0.0f);
      return P;
    };
    // Hands the bound program the lamps of `mask` (bits of f.lamps), packed from slot 0 (as
    // many as its variant loops over).
    auto setLamps = [&](Program& P, uint32_t mask) {
      if (P.lamps == mask) return;
      P.lamps = mask;
      float pos[3 * RenderFrame::kMaxLamps], color[3 * RenderFrame::kMaxLamps], inverseRange[RenderFrame::kMaxLamps];
      int n = 0;
      for (size_t k = 0; k < f.lamps.size(); ++k) {
        if (!(mask >> k & 1)) continue;
        const LightData& l = f.lamps[k];
        const float at[3] = {l.position.x, l.position.y, l.position.z}, c[3] = {l.color.r, l.color.g, l.color.b};
        std::copy(at, at + 3, pos + 3 * n);
        std::copy(c, c + 3, color + 3 * n);
        inverseRange[n] = 1 / std::max(l.range, 1e-4f);
        ++n;
      }
      if (n == 0) return;
      glUniform3fv(P.loc("uLampPos"), n, pos);
      glUniform3fv(P.loc("uLampColor"), n, color);
      glUniform1fv(P.loc("uLampInverseRange"), n, inverseRange);
    };
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadows ? I.shadowTex : 0);

    const Material* boundMat = nullptr;
    bool blending = false, skyDrawn = false;
    auto drawSky = [&] {
      if (v.clearMode != ClearMode::Sky) return;
      glUseProgram(I.sky.id);
      setMat4(I.sky, "uInvViewProj", v.viewProjection.inverse());
      setColor3(I.sky, "uSkyTop", L.skyTop);
      setColor3(I.sky, "uSkyHorizon", L.skyHorizon);
      setColor3(I.sky, "uGround", L.skyGround);
      setVec3(I.sky, "uSunDir", sunDir);
      setColor3(I.sky, "uSunColor", sunColor);
      glUniform1i(I.sky.loc("uFog"), L.fog ? 1 : 0);
      setColor3(I.sky, "uFogColor", L.fogColor);
      // Drawn after the opaque items at the far plane so that covered pixels are skipped.
      glDepthFunc(GL_LEQUAL);
      glDepthMask(GL_FALSE);
      glBindVertexArray(I.emptyVao);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      ++I.draws;
      glDepthMask(GL_TRUE);
      glDepthFunc(GL_LESS);
      bound = nullptr;
      boundMat = nullptr;
    };
    Program* P = nullptr;
    for (uint32_t i : v.visible) {
      const DrawItem& it = f.items[i];
      if (it.transparent && !skyDrawn) {
        drawSky();
        skyDrawn = true;
      }
      if (it.transparent != blending) {
        blending = it.transparent;
        if (blending) {
          glEnable(GL_BLEND);
          glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
          glDepthMask(GL_FALSE);
        } else {
          glDisable(GL_BLEND);
          glDepthMask(GL_TRUE);
        }
      }
      const std::string& shader = it.material->shader();
      LitVariant variant;
      variant.water = shader == shaders::Water;
      variant.unlit = shader == shaders::Unlit;
      variant.card = shader == shaders::Card;
      variant.shadowMode = it.receiveShadows && !variant.unlit ? shadowMode : 0;
      // Quality 0 is the cheap look: no highlights but on water, whose shine is its look, and
      // the light and fog worked out at the corners, which the ground and the track are fine
      // enough for (a 2.5 m grid, 2 by 0.5 m near): level 18 at night draws in 9.3 ms a frame
      // on two rasteriser threads against 22.6 lit on each pixel, and looks the same. Quality
      // 1 works out only the sun on each pixel, its shadow and highlight, and the lamps give
      // no highlights; quality 2 all of it.
      variant.specular = !variant.unlit && (variant.water || f.quality >= 1);
      variant.vertexLit = variant.water || f.quality >= 2 ? 0 : f.quality == 0 ? 1 : 2;
      variant.fog = L.fog;
      const Image* mainTex = it.material->getTexture("_MainTex");
      variant.textured = mainTex && !mainTex->empty();
      variant.vertexGloss = it.merged >= 0 && f.merged[size_t(it.merged)].painted;
      // A matte surface's highlight is a faint sheen, under a twelfth of the sun's light and
      // spread wide; quality 1 leaves it out (the dry ground, grass, bark and stones), on
      // merged parts in the shader (uFaintestShine).
      if (f.quality == 1 && variant.specular && !variant.water && !variant.vertexGloss &&
          glossOf(*it.material) < kFaintestShine)
        variant.specular = false;
      // Lamps light only what lies within their range: each draw loops over the lamps that
      // reach it, and a surface out of every lamp's reach (most of a night's terrain and
      // forest) is drawn without the loop.
      const uint32_t lamps = variant.unlit ? 0 : lampsReaching(f.lamps, it.worldBounds);
      variant.lamps = std::popcount(lamps);
      Program* want = useLit(variant);
      if (!want) continue;
      if (want != P || it.material != boundMat) {
        P = want;
        boundMat = it.material;
        Vec4 c = it.material->getVector("_Color");
        glUniform4f(P->loc("uColor"), c.x, c.y, c.z, c.w);
        glUniform1f(P->loc("uGloss"), glossOf(*it.material));
        if (variant.water) {
          setMat4(*P, "uWaveMatrix", it.material->getMatrix("_WaveMatrix"));
          setMat4(*P, "uWaveMatrix2", it.material->getMatrix("_WaveMatrix2"));
        }
        if (variant.textured) {
          // Unit 1: unit 0 holds the shadow map.
          glActiveTexture(GL_TEXTURE1);
          glBindTexture(GL_TEXTURE_2D, I.texture(*mainTex));
          glActiveTexture(GL_TEXTURE0);
        }
      }
      const GpuMesh& g = I.buffersOf(it);
      if (!g.vao) continue;
      if (!P->holdsModel || !(P->model == it.model)) {
        setMat4(*P, "uModel", it.model);
        float nm[9];
        normalMatrix(it.model, nm);
        glUniformMatrix3fv(P->loc("uNormalMatrix"), 1, GL_FALSE, nm);
        P->model = it.model;
        P->holdsModel = true;
      }
      if (lamps) setLamps(*P, lamps);
      glBindVertexArray(g.vao);
      I.drawParts(g, i, v.parts);
    }
    if (!skyDrawn) drawSky();
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }
  glBindVertexArray(0);
  I.sceneDraws = I.draws;
  I.sceneTris = I.tris;
}

void GlRenderer::drawOverlay(const RenderFrame& f, const DrawList& list) {
  if (!ok_) return;
  Impl& I = *impl_;
  int ww = 0, wh = 0;
  surface_.drawableSize(ww, wh);
  if (!I.thread) {
    drawOverlayNow(f, list, ww, wh);
    stats_.drawCalls += I.overlayDraws;
    return;
  }
  std::shared_ptr<Job> job = std::move(I.job);
  if (!job) {
    job = std::make_shared<Job>();
    job->frame = f;
  }
  job->overlay = list;
  for (size_t i = 0; i < job->overlay.batches().size(); ++i) {
    DrawBatch& b = job->overlay.batch(i);
    b.texture = I.snapshot(b.texture, job->images);
  }
  I.thread->post([this, job, ww, wh] { drawOverlayNow(job->frame, job->overlay, ww, wh); });
}

void GlRenderer::waitForDrawing() {
  if (impl_->thread) impl_->thread->wait();
}

bool GlRenderer::drawOnThread() {
  Impl& I = *impl_;
  if (!ok_ || I.thread) return ok_;
  glFinish();
  if (!surface_.makeCurrent(false)) return false;
  auto thread = std::make_unique<DrawingThread>();
  bool current = false;
  thread->call([&] { current = surface_.makeCurrent(true); });
  if (!current) {
    thread.reset();
    surface_.makeCurrent(true);
    return false;
  }
  I.thread = std::move(thread);
  return true;
}

bool GlRenderer::drawsOnThread() const { return impl_->thread != nullptr; }

void GlRenderer::keepFrames(bool keep) { impl_->keep = keep; }

double GlRenderer::drawingThreadCpuSeconds() const {
  if (!impl_->thread) return 0;
  impl_->thread->wait();
  return impl_->thread->cpuSeconds();
}

void GlRenderer::drawOverlayNow(const RenderFrame& f, const DrawList& list, int ww, int wh) {
  Impl& I = *impl_;
  I.draws = 0;
  Program& P = I.overlay;
  glUseProgram(P.id);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(I.overlayVao);
  glActiveTexture(GL_TEXTURE0);
  glUniform1i(P.loc("uTex"), 0);

  // Every batch's vertices and indices go up in one upload per frame: rewriting one
  // buffer per batch would make the driver wait for the draws still reading it.
  size_t worldCount = 0;
  overlayOrder(list, I.overlayOrder, worldCount);
  I.overlayVertices.clear();
  I.overlayIndices.clear();
  I.overlayFirst.clear();
  for (const DrawBatch* b : I.overlayOrder) {
    const uint32_t base = uint32_t(I.overlayVertices.size());
    I.overlayFirst.push_back(I.overlayIndices.size());
    I.overlayVertices.insert(I.overlayVertices.end(), b->vertices.begin(), b->vertices.end());
    // World batches go up in world space, so that one draw takes batches of any matrices.
    if (b->world && !(b->model == Mat4{}))
      for (size_t k = base; k < I.overlayVertices.size(); ++k) {
        DrawVertex& v = I.overlayVertices[k];
        const Vec3 p = b->model.transformPoint({v.x, v.y, v.z});
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
      }
    // Plain colour is marked in the vertices (see kOverlayFragment) so that it can share a
    // draw with a texture's batches.
    if (!overlayTexture(*b))
      for (size_t k = base; k < I.overlayVertices.size(); ++k) I.overlayVertices[k].u = glsl::kOverlayNoTexture;
    for (uint32_t k : b->indices) I.overlayIndices.push_back(base + k);
  }
  I.overlayFirst.push_back(I.overlayIndices.size());
  if (!I.overlayOrder.empty()) {
    glBindBuffer(GL_ARRAY_BUFFER, I.overlayVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(I.overlayVertices.size() * sizeof(DrawVertex)), I.overlayVertices.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, I.overlayIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(I.overlayIndices.size() * 4), I.overlayIndices.data(),
                 GL_STREAM_DRAW);
    const GLsizei stride = sizeof(DrawVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(DrawVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(DrawVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(DrawVertex, rgba)));
  }
  // Draws batches [from, to) of the order, runs of the same texture and matrix as one.
  auto drawRuns = [&](size_t from, size_t to, const Mat4& viewProj) {
    for (size_t i = from; i < to;) {
      const size_t j = overlayRunEnd(I.overlayOrder, i, to);
      const DrawBatch& b = *I.overlayOrder[i];
      const Image* texture = nullptr;
      for (size_t k = i; k < j && !texture; ++k) texture = overlayTexture(*I.overlayOrder[k]);
      int mode = 0;
      if (texture) {
        glBindTexture(GL_TEXTURE_2D, I.texture(*texture));
        mode = texture->channels == 1 ? 2 : 1;
      }
      glUniform1i(P.loc("uTexMode"), mode);
      setMat4(P, "uMvp", b.world ? viewProj : viewProj * b.model);
      glDrawElements(GL_TRIANGLES, GLsizei(I.overlayFirst[j] - I.overlayFirst[i]), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(I.overlayFirst[i] * 4));
      ++I.draws;
      i = j;
    }
  };

  // World batches (3D texts) go into the scene target so that the scene's depth hides them.
  const bool direct = I.direct && I.scene.fbo == 0;
  glBindFramebuffer(GL_FRAMEBUFFER, direct ? 0 : I.scene.fbo);
  glViewport(0, 0, f.width, f.height);
  if (!f.views.empty()) {
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    drawRuns(0, worldCount, f.views.front().viewProjection);
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);

  // Resolve a multisampled scene (and leave multisampling behind), then the screen batches in
  // order.
  const Target& shown = I.shown();
  if (!direct && &shown != &I.scene) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, I.scene.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shown.fbo);
    glBlitFramebuffer(0, 0, f.width, f.height, 0, 0, f.width, f.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, direct ? 0 : shown.fbo);
  // Pixels, origin top left, to clip space.
  drawRuns(worldCount, I.overlayOrder.size(), Mat4::orthographic(0, float(f.width), float(f.height), 0, -1, 1));
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glBindVertexArray(0);

  // Show it (drawn straight into the window, it is there already).
  if (!direct) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, shown.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, f.width, f.height, 0, 0, ww > 0 ? ww : f.width, wh > 0 ? wh : f.height,
                      GL_COLOR_BUFFER_BIT, GL_LINEAR);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  I.overlayDraws = I.draws;
  I.haveFrame = !direct;
  if (I.frameNo % 60 == 0) I.evict();
  surface_.present();
}

bool GlRenderer::readFrame(Image& out) const {
  if (!ok_) return false;
  if (impl_->thread) {
    bool read = false;
    impl_->thread->call([&] { read = readFrameNow(out); });
    return read;
  }
  return readFrameNow(out);
}

bool GlRenderer::readFrameNow(Image& out) const {
  if (!impl_->haveFrame) return false;
  const Target& t = impl_->shown();
  out.width = t.w;
  out.height = t.h;
  out.channels = 4;
  out.pixels.resize(size_t(t.w) * size_t(t.h) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, t.w, t.h, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL rows run bottom to top; images run top to bottom.
  size_t row = size_t(t.w) * 4;
  std::vector<uint8_t> tmp(row);
  for (int y = 0; y < t.h / 2; ++y) {
    uint8_t* a = out.pixels.data() + size_t(y) * row;
    uint8_t* b = out.pixels.data() + size_t(t.h - 1 - y) * row;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  for (size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;  // opaque picture
  ++out.version;
  return true;
}

void GlRenderer::finish() const {
  if (!ok_) return;
  if (impl_->thread)
    impl_->thread->call([] { glFinish(); });
  else
    glFinish();
}

bool GlRenderer::screenshot(const std::string& path, std::string& error) {
  Image img;
  if (!readFrame(img)) {
    error = "the frame could not be read back from the GPU";
    return false;
  }
  return writePng(path, img, error);
}

}  // namespace platform
