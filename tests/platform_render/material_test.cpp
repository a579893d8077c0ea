/*
 * Checks that values stored in a material by name read back unchanged, and that names never set
 * give a default instead of failing. The renderer test loads a scene where two renderers start on
 * one material, then calls `material()` on the first, which switches it to a private copy while
 * the second keeps the original. The last test looks up the properties a water material is created
 * with.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"

using namespace platform;

TEST(Material, NamedPropertiesAndAbsentDefaults) {
  Material m(shaders::Standard, Color(0.2f, 0.4f, 0.6f, 1));
  EXPECT_EQ(m.color(), Color(0.2f, 0.4f, 0.6f, 1));
  EXPECT_EQ(m.getVector("_Color"), Vec4(0.2f, 0.4f, 0.6f, 1));
  EXPECT_EQ(m.getVector("nothing"), Vec4{});
  EXPECT_EQ(m.getFloat("nothing"), 0.0f);
  EXPECT_EQ(m.getMatrix("nothing"), Mat4::identity());
  EXPECT_EQ(m.getTag("WATERMODE"), "");
  EXPECT_EQ(m.getTexture("_MainTex"), nullptr);
  // Taken before the three writes below; the later check needs only that the version has grown,
  // not by how much.
  uint64_t v = m.version();
  m.setTag("WATERMODE", "Reflective");
  m.setFloat("_WaveScale", 3);
  Mat4 t = Mat4::trs({1, 2, 3}, {}, {1, 1, 1});
  m.setMatrix("_WaveMatrix", t);
  EXPECT_EQ(m.getTag("WATERMODE"), "Reflective");
  EXPECT_EQ(m.getFloat("_WaveScale"), 3.0f);
  EXPECT_EQ(m.getMatrix("_WaveMatrix"), t);
  EXPECT_GT(m.version(), v);
}

TEST(MeshRendererMaterial, OwnCopyOnFirstUseLeavesTheSharedOneAlone) {
  Engine engine;
  engine.scenes().registerScene(0, "t", [](Scene& s) {
    auto shared = std::make_shared<Material>(shaders::Standard, Color::white());
    for (const char* n : {"a", "b"}) s.createRoot(n).addComponent<MeshRenderer>(Mesh::box(), shared);
  });
  ASSERT_TRUE(engine.scenes().loadSceneNow(0));
  auto* a = engine.find("a")->getComponent<MeshRenderer>();
  auto* b = engine.find("b")->getComponent<MeshRenderer>();
  ASSERT_EQ(a->sharedMaterial(), b->sharedMaterial());
  // Must come before the first `material()` call, since that call makes the copy; reading
  // `sharedMaterial()` above did not.
  EXPECT_FALSE(a->hasOwnMaterial());
  a->material()->setColor(Color(1, 0, 0, 1));
  EXPECT_TRUE(a->hasOwnMaterial());
  // Once the copy exists, `sharedMaterial()` on `a` returns it too: red there, still white on `b`.
  EXPECT_NE(a->sharedMaterial(), b->sharedMaterial());
  EXPECT_EQ(a->sharedMaterial()->color(), Color(1, 0, 0, 1));
  EXPECT_EQ(b->sharedMaterial()->color(), Color::white());
  // Further writes go to the same own copy.
  Material* own = a->material();
  EXPECT_EQ(a->material(), own);
  // Editing the shared material reaches every renderer that still shares it.
  b->sharedMaterial()->setColor(Color(0, 1, 0, 1));
  EXPECT_EQ(b->sharedMaterial()->color(), Color(0, 1, 0, 1));
  // A renderer without a material has no own copy to give.
  MeshRenderer empty;
  EXPECT_EQ(empty.material(), nullptr);
}

TEST(WaterMaterial, CarriesTheWaveProperties) {
  auto w = makeWaterMaterial();
  EXPECT_EQ(w->shader(), shaders::Water);
  // This name has no leading underscore, unlike the other three.
  EXPECT_TRUE(w->hasVector("WaveSpeed"));
  EXPECT_GT(w->getFloat("_WaveScale"), 0.0f);
  EXPECT_TRUE(w->hasMatrix("_WaveMatrix"));
  EXPECT_TRUE(w->hasMatrix("_WaveMatrix2"));
}
