#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace corvane {

// Finishes downloaded entries (unpacking, digest) on a thread of its own, in the order they are
// handed over, while the caller goes on downloading. At most `capacity` entries wait; Add blocks
// beyond that, so the archives waiting to be unpacked stay few.
class EntryFinisher {
public:
  // finish(index) tells whether the entry is in place and verified; it may raise, and the error
  // comes out of Settle.
  EntryFinisher(std::function<bool(size_t)> finish, size_t capacity);
  // Waits for the entries handed over.
  ~EntryFinisher();
  EntryFinisher(const EntryFinisher&) = delete;
  EntryFinisher& operator=(const EntryFinisher&) = delete;

  void Add(size_t index);
  // Waits until every entry handed over is finished and returns the indices of those that
  // succeeded, in their order; raises the error of a finish that raised.
  std::vector<size_t> Settle();

private:
  void Run();

  const std::function<bool(size_t)> finish_;
  const size_t capacity_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<size_t> waiting_;
  bool busy_ = false;
  bool closing_ = false;
  std::vector<size_t> succeeded_;
  std::exception_ptr error_;
  std::thread thread_;  // last: it uses everything above
};

}  // namespace corvane
