#pragma once
// The menu's small components.
//
//   settingss, shopp, backk   view buttons: click, then the camera's settings, garage or home view
//   exitt                     click, then quit the game
//   onmouse                   erase every preference and load the main menu (the first-launch
//                             block then runs again): all progress, money and settings go
//   AskFirst                  on tap: click, then show its Panel, the question before an act
//                             that cannot be undone (the erase: onmouse is the question's yes)
//   buyuKucul                 pulses its UI element between 159 and 200 units at 50 units/s;
//                             Ac (also a tap on its object) shows its Panel and box
//   kapat                     Kapa (also a tap on its object) hides its Panel and box
//   campoos                   at scene start: its object 1 m in front of the main camera
//   izle                      every frame: its object at the position of `izlenecek`
//   ComNoktasi                every frame: its rigid body's centre of mass at marker `Com`
//   teset                     every frame: the "Jump" button pressed in this frame loads the menu
//   da, karZorlanis           no behaviour

#include "platform/core/component.h"

namespace platform {
class Node;
}

namespace menus {

class settingss : public platform::Behaviour {
 public:
  const char* typeName() const override { return "settingss"; }
  void onTap() override;
};

class shopp : public platform::Behaviour {
 public:
  const char* typeName() const override { return "shopp"; }
  void onTap() override;
};

class backk : public platform::Behaviour {
 public:
  const char* typeName() const override { return "backk"; }
  void onTap() override;
};

class exitt : public platform::Behaviour {
 public:
  const char* typeName() const override { return "exitt"; }
  void onTap() override;
};

class onmouse : public platform::Behaviour {
 public:
  const char* typeName() const override { return "onmouse"; }
  void onTap() override;
};

class AskFirst : public platform::Behaviour {
 public:
  platform::Node* Panel = nullptr;  // the question, with the act's button and a way back
  const char* typeName() const override { return "AskFirst"; }
  void onTap() override;
};

class buyuKucul : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> Panel;  // the information panel and its box, shown by Ac
  platform::Ref<platform::Node> box;
  static constexpr float kLargest = 200;  // reference pixels
  static constexpr float kSmallest = 159;
  static constexpr float kRate = 50;  // reference pixels per second

  void Ac();
  bool growing() const { return buyu; }
  const char* typeName() const override { return "buyuKucul"; }
  void update() override;
  void onTap() override { Ac(); }

 private:
  bool buyu = true;
};

class kapat : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> Panel;
  platform::Ref<platform::Node> box;
  void Kapa();
  const char* typeName() const override { return "kapat"; }
  void onTap() override { Kapa(); }
};

class campoos : public platform::Behaviour {
 public:
  const char* typeName() const override { return "campoos"; }
  void start() override;
};

class izle : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> izlenecek;  // the object followed
  const char* typeName() const override { return "izle"; }
  void update() override;
};

class ComNoktasi : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> Com;  // the marker whose local position is the centre of mass
  const char* typeName() const override { return "ComNoktasi"; }
  void update() override;
};

class teset : public platform::Behaviour {
 public:
  const char* typeName() const override { return "teset"; }
  void update() override;
};

class da : public platform::Behaviour {
 public:
  const char* typeName() const override { return "da"; }
};

class karZorlanis : public platform::Behaviour {
 public:
  const char* typeName() const override { return "karZorlanis"; }
};

}  // namespace menus
