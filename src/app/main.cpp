// trelvan: the game's executable. Parses the command line, chooses the backends (window or
// headless), loads the first scene and runs the frame loop.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "app/options.h"
#include "app/session.h"
#include "platform/log/log.h"

int main(int argc, char** argv) {
  app::Options options;
  std::ostringstream err;
  const int status = app::parseOptions(argc, argv, options, std::cout, err);
  // What the command line got wrong, a line at a time through the log.
  std::istringstream lines(err.str());
  const std::string prefix = "trelvan: ";
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(prefix, 0) == 0)
      platform::log::error("trelvan", "%s", line.c_str() + prefix.size());
    else
      platform::log::info("trelvan", "%s", line.c_str());
  if (status >= 0) return status;
  return app::run(options, argv[0]);
}
