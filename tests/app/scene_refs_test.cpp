// Every component type that keeps references to other scene objects outlives them: in the
// scene the game places it in, first everything around it is destroyed in the middle of a
// frame, then (in a fresh run) it is kept across a load while the scene it refers into goes.
// The game runs on for half a second after each. A reference that still reached a destroyed
// object would read freed memory: the sanitizer build fails the case, and so may a normal one.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "support/temp_dir.h"

#include "app/options.h"
#include "app/session.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"

namespace {

using platform::Component;
using platform::Node;

// Type name as scene dumps write it, and the scene that holds one. (TestGUI, DarskDönüstür,
// kelboBike, bike and carScript keep references too, but no scene places them.)
struct Holder {
  const char* type;
  const char* scene;
};
constexpr Holder kHolders[] = {
    // The menu.
    {"CameraMenu", "0"}, {"MenuKeys", "0"}, {"ItemLoader", "0"}, {"Basla", "0"}, {"CokOyuncuBaglanti", "0"},
    {"singleSagsol", "0"}, {"AdamAl", "0"}, {"adamSec", "0"}, {"PisikletSec", "0"},
    {"adamMat", "0"}, {"RowCaption", "0"}, {"buyuKucul", "0"}, {"kapat", "0"}, {"izle", "0"},
    {"ComNoktasi", "0"}, {"loww", "0"}, {"golgeli", "0"}, {"highh", "0"}, {"musicOn", "0"}, {"musicOff", "0"},
    {"soundon", "0"}, {"soundoff", "0"}, {"vibirationOn", "0"}, {"vibirationOff", "0"}, {"sensitivity", "0"},
    {"sens1", "0"}, {"sens2", "0"}, {"buttonn", "0"}, {"aceloo", "0"}, {"JoyStickk", "0"}, {"choose", "0"},
    {"quickMatch", "0"}, {"playWitfFriends", "0"}, {"invations", "0"}, {"SkorTahtasiControl", "0"},
    {"BackMultiControl", "0"},
    // A level.
    {"KelboTest", "1"}, {"keyboardControls", "1"}, {"Logic_anim", "1"}, {"levelSon", "1"},
    {"sesControl", "1"}, {"carpAlgila", "1"}, {"resettt", "1"}, {"finish", "1"},
    {"gerisay", "1"}, {"zaman", "1"}, {"ChaseCamera", "1"}, {"ControlsFade", "1"},
    {"HudResume", "1"}, {"KeySteering", "1"}, {"KnobFollowsAxes", "1"}, {"CrashView", "1"}, {"GoFlash", "1"},
    {"NoticeTimeout", "1"}, {"OnScreenJoystick", "1"}, {"yagmurTakip", "4"},
    // The race track.
    {"MPIkinciOyuncu", "22"}, {"multiMesafe", "22"}, {"bitisyolla", "22"}, {"RaceOutcome", "22"},
    // The rider's poses.
    {"PoseDirector", "rider-pedal"}, {"SideCamera", "rider-pedal"},
};

// Depth first over the active scene and the survivors: the first component of the type.
Component* findComponent(platform::Engine& engine, const std::string& type) {
  std::vector<Node*> stack;
  for (platform::Scene* s : {engine.scenes().activeScene(), &engine.scenes().survivors()})
    if (s)
      for (const auto& r : s->roots()) stack.push_back(r.get());
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    for (const auto& c : n->components())
      if (c->typeName() == type) return c.get();
    for (const auto& ch : n->children()) stack.push_back(ch.get());
  }
  return nullptr;
}

// In its update, destroys every object but the holder's, every child of that and every other
// component on it: all the holder may refer to, while the frame goes on.
class Wrecker final : public platform::Behaviour {
 public:
  const char* typeName() const override { return "Wrecker"; }
  platform::Ref<Component> holder;
  bool done = false;
  void update() override {
    if (done || !holder) return;
    done = true;
    Node& keep = holder->node();
    keep.setParent(nullptr);
    platform::Engine& e = engine();
    for (platform::Scene* s : {e.scenes().activeScene(), &e.scenes().survivors()})
      for (const auto& r : s->roots())
        if (r.get() != &keep && r.get() != &node()) e.destroy(*r);
    for (const auto& ch : keep.children()) e.destroy(*ch);
    for (const auto& c : keep.components())
      if (c.get() != holder.get()) e.destroy(*c);
  }
};

struct SceneRefs : ::testing::TestWithParam<Holder> {
  testsupport::TempDir dir;
  std::unique_ptr<app::Session> session;
  platform::Ref<Component> holder;

  void start(const char* scene) {
    app::Options options;
    options.headless = true;
    options.scene = scene;
    options.dataDir = dir.path().string();
    int status = -1;
    session = app::Session::start(options, nullptr, status);
    ASSERT_TRUE(session) << status;
    frames(3);
    holder = findComponent(session->engine(), GetParam().type);
    ASSERT_TRUE(holder) << "no " << GetParam().type << " in scene " << scene;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(session->frame());
  }
  void TearDown() override {
    if (session) session->finish();
  }
};

TEST_P(SceneRefs, OutlivesWhatItRefersTo) {
  {
    SCOPED_TRACE("destroyed mid-frame");
    start(GetParam().scene);
    platform::Engine& engine = session->engine();
    platform::Template t{"Wrecker", [this](Node& root) { root.addComponent<Wrecker>().holder = holder; }};
    auto* wrecker = engine.instantiate(t).getComponent<Wrecker>();
    frames(30);
    EXPECT_TRUE(wrecker->done);
    ASSERT_TRUE(holder) << "the holder itself was kept";
    EXPECT_EQ(holder->node().childCount(), 0);
    session->finish();
    session.reset();
  }
  {
    SCOPED_TRACE("kept across a scene load");
    start(GetParam().scene);
    platform::Engine& engine = session->engine();
    Node& keep = holder->node();
    keep.setParent(nullptr);
    engine.dontDestroyOnLoad(keep);
    const int other = engine.scenes().activeSceneIndex() == 0 ? 1 : 0;
    ASSERT_TRUE(engine.scenes().loadScene(other));
    frames(30);
    EXPECT_EQ(engine.scenes().activeSceneIndex(), other);
    EXPECT_TRUE(holder) << "the holder survived the load";
  }
}

INSTANTIATE_TEST_SUITE_P(Types, SceneRefs, ::testing::ValuesIn(kHolders), [](const auto& info) {
  std::string name;
  for (const char* c = info.param.type; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
});

}  // namespace
