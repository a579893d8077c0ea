/*
 * Looks up the audio or text component of a node on each call, so nothing is cached between calls.
 * The colour functions work on 3D text alone, while the text functions try a UI text first and
 * fall back to a 3D text.
 */
#include "playerdata/presentation.h"

#include "platform/core/node.h"

#include "platform/audio/audio_source.h"
#include "platform/text/text3d.h"
#include "platform/ui/ui_text.h"

namespace playerdata {

void playSound(platform::Node* node) {
  if (node)
    if (auto* s = node->getComponent<platform::AudioSource>()) s->play();
}

bool soundPlaying(platform::Node* node) {
  if (node)
    if (auto* s = node->getComponent<platform::AudioSource>()) return s->isPlaying();
  return false;
}

void setTextColor(platform::Node* node, platform::Color color) {
  if (node)
    if (auto* t = node->getComponent<platform::Text3D>()) t->color = color;
}

platform::Color textColor(platform::Node* node) {
  if (node)
    if (auto* t = node->getComponent<platform::Text3D>()) return t->color;
  return platform::Color::white();
}

void setText(platform::Node* node, const std::string& value) {
  if (node)
    if (auto* t = node->getComponent<platform::UIText>()) {
      t->text = value;
      // Stops here so that a node carrying both kinds of text keeps its 3D text unchanged.
      return;
    }
  if (node)
    if (auto* t = node->getComponent<platform::Text3D>()) t->text = value;
}

std::string text(platform::Node* node) {
  if (node)
    if (auto* t = node->getComponent<platform::UIText>()) return t->text;
  if (node)
    if (auto* t = node->getComponent<platform::Text3D>()) return t->text;
  // An empty result can also mean a missing node or one without a text.
  return {};
}

}  // namespace playerdata
