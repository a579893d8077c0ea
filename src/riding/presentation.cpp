/*
 * Plays sounds and reads or writes text on a node, using whichever audio, 3D text and UI text
 * components the build includes. A null node, an absent component or a module left out of the
 * build makes a setter do nothing and a getter return its default.
 */
#include "riding/presentation.h"

#include "platform/core/node.h"

#ifdef TRELVAN_HAS_AUDIO
#include "platform/audio/audio_source.h"
#endif
#ifdef TRELVAN_HAS_TEXT
#include "platform/text/text3d.h"
#endif
#ifdef TRELVAN_HAS_UI
#include "platform/ui/ui_text.h"
#endif

namespace riding {

void playSound(platform::Node* node) {
#ifdef TRELVAN_HAS_AUDIO
  if (node)
    if (auto* s = node->getComponent<platform::AudioSource>()) s->play();
#else
  (void)node;
#endif
}

bool soundPlaying(platform::Node* node) {
#ifdef TRELVAN_HAS_AUDIO
  if (node)
    if (auto* s = node->getComponent<platform::AudioSource>()) return s->isPlaying();
#else
  (void)node;
#endif
  return false;
}

void setTextColor(platform::Node* node, platform::Color color) {
#ifdef TRELVAN_HAS_TEXT
  if (node)
    if (auto* t = node->getComponent<platform::Text3D>()) t->color = color;
#else
  (void)node;
  (void)color;
#endif
}

// Only 3D text is asked, as in setTextColor(), so a node with just UI text reads as white.
platform::Color textColor(platform::Node* node) {
#ifdef TRELVAN_HAS_TEXT
  if (node)
    if (auto* t = node->getComponent<platform::Text3D>()) return t->color;
#else
  (void)node;
#endif
  return platform::Color::white();
}

// UI text takes precedence: on a node with both components only that one changes. text() searches
// in the same order, so it reads back what was written here.
void setText(platform::Node* node, const std::string& value) {
#ifdef TRELVAN_HAS_UI
  if (node)
    if (auto* t = node->getComponent<platform::UIText>()) {
      t->text = value;
      return;
    }
#endif
#ifdef TRELVAN_HAS_TEXT
  if (node)
    if (auto* t = node->getComponent<platform::Text3D>()) t->text = value;
#else
  (void)node;
  (void)value;
#endif
}

std::string text(platform::Node* node) {
#ifdef TRELVAN_HAS_UI
  if (node)
    if (auto* t = node->getComponent<platform::UIText>()) return t->text;
#endif
#ifdef TRELVAN_HAS_TEXT
  if (node)
    if (auto* t = node->getComponent<platform::Text3D>()) return t->text;
#else
  (void)node;
#endif
  return {};
}

}  // namespace riding
