/*
 * Reads the calling thread's own CPU clock, so time spent blocked adds nothing.
 */
#include "platform/render/drawing_thread.h"

#include <time.h>

namespace platform::gl {

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace platform::gl
