#pragma once
// Shorthands for building small screen-space UIs in code (overlays of the advert and rating
// backends, menu stations): a child with a rect, a text, a panel.

#include <string>

#include "platform/core/node.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_text.h"

namespace platform::uibuild {

// A child of `parent` of `size` reference pixels, its pivot on the `anchor` point (0..1 of
// the parent, y down), moved by `position`.
inline Node& child(Node& parent, std::string name, Vec2 anchor, Vec2 position, Vec2 size) {
  Node& n = parent.addChild(std::move(name));
  n.layer = layers::UI;
  n.addComponent<RectTransform>().place(anchor, position, size);
  return n;
}

// A child that covers its parent, less `inset` reference pixels on every side.
inline Node& fill(Node& parent, std::string name, float inset = 0) {
  Node& n = parent.addChild(std::move(name));
  n.layer = layers::UI;
  n.addComponent<RectTransform>().stretch(inset);
  return n;
}

// A text that lets taps through to what lies below it.
inline UIText& text(Node& n, std::string s, int size, Color c, TextAnchor alignment = TextAnchor::MiddleCenter,
                    std::string language = {}) {
  auto& t = n.addComponent<UIText>();
  t.text = std::move(s);
  t.fontSize = size;
  t.color = c;
  t.alignment = alignment;
  t.language = std::move(language);
  t.raycastTarget = false;
  return t;
}

inline Panel& panel(Node& n, Color c, bool takesTaps = true) {
  auto& p = n.addComponent<Panel>();
  p.color = c;
  p.raycastTarget = takesTaps;
  return p;
}

}  // namespace platform::uibuild
