#pragma once
// The level-run test world with a recording game-services plug-in in its services, and the
// race scene's pieces: the remote rider tagged "iki" with its body first, the race canvas
// tagged "canvas" with the countdown and 16 panels (14 match over, 15 opponent finished), the
// local rider with its sender.

#include "level/gerisay.h"
#include "level/level_world.h"
#include "online/cok_oyuncu_baglanti.h"
#include "online/fake_game_services.h"
#include "online/race_behaviours.h"

namespace onlinetest {

struct OnlineWorld : leveltest::LevelWorld {
  OnlineWorld() {
    engine.services().games = &games;
    online::CokOyuncuBaglanti::sInstance = online::CokOyuncuBaglanti::makeListener(engine);
  }
  ~OnlineWorld() { online::CokOyuncuBaglanti::sInstance.reset(); }
  FakeGameServices games;
};

struct RaceScene {
  platform::Node *remote = nullptr, *remoteBody = nullptr, *canvas = nullptr, *local = nullptr, *localBody = nullptr;
  level::gerisay* countdown = nullptr;
  online::CokOyuncuHareket* sender = nullptr;
};

inline RaceScene buildRace(platform::Scene& scene, bool withSender = true) {
  RaceScene r;
  r.remote = &scene.createRoot("remote");
  r.remote->tag = "iki";
  r.remoteBody = &r.remote->addChild("body");
  r.canvas = &scene.createRoot("RaceCanvas");
  r.canvas->tag = "canvas";
  for (int i = 0; i < 16; ++i) r.canvas->addChild("panel" + std::to_string(i)).setActive(i < 14);
  r.countdown = &r.canvas->addComponent<level::gerisay>();
  r.countdown->Basla = false;
  r.countdown->te = &r.canvas->addChild("count");
  if (withSender) {
    r.local = &scene.createRoot("local");
    r.localBody = &r.local->addChild("body");
    r.sender = &r.local->addComponent<online::CokOyuncuHareket>();
  }
  return r;
}

}  // namespace onlinetest
