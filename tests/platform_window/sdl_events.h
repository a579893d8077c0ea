#pragma once
// Key events pushed into SDL's queue as a keyboard puts them there.

#include <SDL.h>

namespace windowtest {

inline void pushKey(SDL_Keycode k, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = k;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&e);
}

}  // namespace windowtest
