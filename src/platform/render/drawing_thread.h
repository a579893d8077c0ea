#pragma once
// The OpenGL backend's drawing thread, and the job of one frame handed to it. Internal to the
// OpenGL backend.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/render/draw_list.h"
#include "platform/render/gl_caches.h"
#include "platform/render/render_frame.h"

namespace platform::gl {

// This thread's CPU time so far, seconds.
double threadCpuSeconds();

// A thread that runs the work posted to it in order; wait() returns when all of it is done.
class DrawingThread {
 public:
  DrawingThread() : thread_([this] { run(); }) {}
  ~DrawingThread() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void post(std::function<void()> work) {
    {
      std::lock_guard<std::mutex> lock(m_);
      queue_.push_back(std::move(work));
    }
    cv_.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return queue_.empty() && !busy_; });
  }
  // Runs `work` there and returns when it is done.
  void call(std::function<void()> work) {
    post(std::move(work));
    wait();
  }
  // The thread's CPU time spent on posted work; read after wait().
  double cpuSeconds() const { return cpu_; }

 private:
  void run() {
    for (;;) {
      std::function<void()> work;
      {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;
        work = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
      }
      const double c0 = threadCpuSeconds();
      work();
      const double c1 = threadCpuSeconds();
      {
        std::lock_guard<std::mutex> lock(m_);
        busy_ = false;
        cpu_ += c1 - c0;
      }
      cv_.notify_all();
    }
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  bool busy_ = false, stop_ = false;
  double cpu_ = 0;
  std::thread thread_;  // last: starts once the rest is made
};

// One frame's drawing handed to the drawing thread, with everything it reads: the frame, its
// materials and images as they were, the meshes' uploads and the draw list.
struct Job {
  RenderFrame frame;
  bool direct = false;  // drawn straight into the window (see Impl::direct)
  std::vector<std::unique_ptr<Material>> materials;
  std::vector<std::shared_ptr<const Image>> images;
  std::vector<Upload> uploads;
  std::vector<const Mesh*> evicted;
  DrawList overlay;
};

}  // namespace platform::gl
