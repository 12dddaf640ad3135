/*
 * Backs ParkedThread with one process-wide Park that runs each job on an idle kept thread or on a
 * newly started detached one. A joinable job carries a shared Done flag that Join and JoinFor wait
 * on. After its job, a thread counts itself idle, raises that flag, then waits up to kIdleMs for a
 * queued job before ending.
 */
#include "net/http/thread_park.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace corvane {

struct ParkedThread::Done {
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
};

namespace {

struct Job {
  std::function<void()> body;
  std::shared_ptr<ParkedThread::Done> done;  // none: detached
};

class Park {
public:
  void Run(Job job) {
    {
      const std::lock_guard lock(mutex_);
      // A job is queued only when more threads are counted idle than jobs are waiting, so each
      // queued job has a thread to take it.
      if (idle_ > queue_.size()) {
        queue_.push_back(std::move(job));
        ready_.notify_one();
        return;
      }
      ++started_;
    }
    try {
      std::thread(&Park::Serve, this, std::move(job)).detach();
    } catch (...) {
      // started_ was raised before the thread existed, so a failed start takes it back and
      // rethrows.
      const std::lock_guard lock(mutex_);
      --started_;
      throw;
    }
  }

  size_t Started() {
    const std::lock_guard lock(mutex_);
    return started_;
  }
  size_t Idle() {
    const std::lock_guard lock(mutex_);
    return idle_;
  }

private:
  void Serve(Job job) {
    for (;;) {
      job.body();
      // The job's captures go before its owner hears it is done.
      job.body = nullptr;
      // Counted idle before the owner hears: a job started right after the wait finds this thread.
      std::unique_lock lock(mutex_);
      // Beyond kMaxIdle idle threads, a thread ends after its job.
      const bool keep = idle_ < ParkedThread::kMaxIdle;
      if (keep) ++idle_;
      lock.unlock();
      if (job.done != nullptr) {
        {
          const std::lock_guard done_lock(job.done->mutex);
          job.done->done = true;
        }
        job.done->changed.notify_all();
      }
      job.done.reset();
      if (!keep) return;
      lock.lock();
      const bool woken = ready_.wait_for(lock, std::chrono::milliseconds(ParkedThread::kIdleMs),
                                         [this] { return !queue_.empty(); });
      // Whether woken or timed out, the thread is no longer idle. On a timeout it ends.
      --idle_;
      if (!woken) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> queue_;
  size_t idle_ = 0;
  size_t started_ = 0;
};

// Never destroyed: idle threads may still wait on it while the program ends.
Park& ThePark() {
  static Park* const park = new Park;
  return *park;
}

}  // namespace

ParkedThread::ParkedThread(std::function<void()> job) : done_(std::make_shared<Done>()) {
  ThePark().Run(Job{std::move(job), done_});
}

ParkedThread::~ParkedThread() { Join(); }

// The moved-from object holds no job, so its destructor returns at once.
ParkedThread::ParkedThread(ParkedThread&& other) noexcept : done_(std::move(other.done_)) {}

ParkedThread& ParkedThread::operator=(ParkedThread&& other) noexcept {
  if (this != &other) {
    Join();
    done_ = std::move(other.done_);
  }
  return *this;
}

void ParkedThread::Detach(std::function<void()> job) { ThePark().Run(Job{std::move(job), nullptr}); }

void ParkedThread::Join() {
  if (done_ == nullptr) return;
  {
    // done is set under this mutex, so a job that has already returned is seen without waiting.
    std::unique_lock lock(done_->mutex);
    done_->changed.wait(lock, [this] { return done_->done; });
  }
  done_.reset();
}

bool ParkedThread::JoinFor(std::chrono::milliseconds limit) {
  if (done_ == nullptr) return true;
  {
    std::unique_lock lock(done_->mutex);
    // On timeout done_ is kept, so the same job can be waited for again.
    if (!done_->changed.wait_for(lock, limit, [this] { return done_->done; })) return false;
  }
  done_.reset();
  return true;
}

size_t ParkedThread::StartedCount() { return ThePark().Started(); }
size_t ParkedThread::IdleCount() { return ThePark().Idle(); }

}  // namespace corvane
