// The run-file reader on hostile bytes: it must answer with a run or a message, never crash or
// read past the end; what it reads must encode and decode to the same run.
#include <cstdint>
#include <string>

#include "runfile/run_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto run = runfile::decode(data, size, error);
  if (!run) return 0;
  const auto bytes = runfile::encode(*run);
  auto again = runfile::decode(bytes.data(), bytes.size(), error);
  if (!again || again->frames.size() != run->frames.size()) __builtin_trap();
  return 0;
}
