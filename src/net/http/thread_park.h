#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace corvane {

// Threads kept between jobs, process-wide: a run of many small downloads hands each one's
// workers and writer to threads that served earlier downloads, instead of starting and ending
// three threads per file. A job runs on an idle kept thread when there is one, else on a new
// thread, which is kept when the job ends (up to kMaxIdle idle ones, each for kIdleMs).
class ParkedThread {
public:
  static constexpr size_t kMaxIdle = 64;
  static constexpr unsigned kIdleMs = 2000;

  ParkedThread() = default;
  // Starts job at once; throws std::system_error as std::thread does when no thread can be had.
  explicit ParkedThread(std::function<void()> job);
  // Join.
  ~ParkedThread();
  ParkedThread(ParkedThread&&) noexcept;
  ParkedThread& operator=(ParkedThread&&) noexcept;

  // Runs job on a kept thread without a way to wait for it: for work that holds what it uses.
  static void Detach(std::function<void()> job);
  // Waits until the job has returned; everything it did is visible afterwards.
  void Join();
  // Join when the job returns within limit; false, still joinable, when it has not.
  bool JoinFor(std::chrono::milliseconds limit);
  bool Joinable() const { return done_ != nullptr; }

  // Threads the park has started so far, and those waiting for a job now.
  static size_t StartedCount();
  static size_t IdleCount();

  // Set when the job has returned.
  struct Done;

private:
  std::shared_ptr<Done> done_;
};

}  // namespace corvane
