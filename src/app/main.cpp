// trelvan: the game's executable. Parses the command line, chooses the backends (window or
// headless), loads the first scene and runs the frame loop.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#include "app/options.h"
#include "app/session.h"

int main(int argc, char** argv) {
  app::Options options;
  if (int status = app::parseOptions(argc, argv, options, std::cout, std::cerr); status >= 0) return status;
  return app::run(options, argv[0]);
}
