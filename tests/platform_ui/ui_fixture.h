#pragma once
// An engine with one live scene holding a canvas, the input, the fonts and the UI system
// wired as the application wires them (input pump first, then the UI).

#include <functional>
#include <memory>

#include "platform/core/scene.h"
#include "platform/parts/engine_parts.h"
#include "platform/text/font_system.h"
#include "platform/ui/canvas.h"
#include "platform/ui/gui.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace platform::testing {

inline FontSystem& sharedFonts() {
  static FontSystem fonts;
  return fonts;
}

struct UiWorld {
  EngineParts parts{EnginePartsSettings{}};  // the input with its pump, nothing more
  Engine& engine = parts.engine;
  Input& input = *parts.input;
  InputPump& pump = *parts.pump;
  Gui gui{sharedFonts()};
  UiSystem ui{engine, sharedFonts(), &input, &gui};
  Node* canvas = nullptr;
  std::function<void(Input&)> script;  // this frame's events

  explicit UiWorld(std::function<void(Node& canvas)> build, int w = 1280, int h = 720) {
    engine.screen().width = w;
    engine.screen().height = h;
    engine.services().gui = &gui;
    pump.addFeeder([this](Input& in) {
      if (script) script(in);
      script = nullptr;
    });
    engine.addSubsystem(&ui);
    engine.scenes().registerScene(0, "ui", [this, build](Scene& s) {
      Node& c = s.createRoot("Canvas");
      c.addComponent<Canvas>();
      canvas = &c;
      build(c);
    });
    engine.scenes().loadSceneNow(0);
  }
  // Runs one frame with the given events.
  void frame(std::function<void(Input&)> events = nullptr) {
    script = std::move(events);
    engine.frame(1.0 / 60.0);
  }
};

// A child with a RectTransform placed at an anchor (0..1, top left origin).
inline Node& uiChild(Node& parent, const char* name, Vec2 anchor, Vec2 position, Vec2 size) {
  Node& n = parent.addChild(name);
  n.addComponent<RectTransform>().place(anchor, position, size);
  return n;
}

}  // namespace platform::testing
