#include "net/http/thread_park.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace corvane {
namespace {

TEST(ParkedThread, JoinWaitsForTheJobAndSeesWhatItDid) {
  std::promise<void> go;
  std::shared_future<void> gate = go.get_future().share();
  int value = 0;  // plain: only the join orders it
  ParkedThread thread([&] {
    gate.wait();
    value = 42;
  });
  EXPECT_TRUE(thread.Joinable());
  // Held at the gate: a bounded join gives up and leaves it joinable.
  EXPECT_FALSE(thread.JoinFor(std::chrono::milliseconds(1)));
  EXPECT_TRUE(thread.Joinable());
  go.set_value();
  EXPECT_TRUE(thread.JoinFor(std::chrono::seconds(30)));
  EXPECT_FALSE(thread.Joinable());
  thread.Join();
  EXPECT_FALSE(thread.Joinable());
  EXPECT_EQ(value, 42);
  thread.Join();  // a second join is harmless
}

TEST(ParkedThread, DestructionJoinsAndDropsTheJobsCapturesFirst) {
  auto held = std::make_shared<int>(7);
  std::weak_ptr<int> watch = held;
  std::atomic<bool> ran{false};
  {
    ParkedThread thread([held = std::move(held), &ran] { ran = *held == 7; });
  }
  EXPECT_TRUE(ran.load());
  EXPECT_TRUE(watch.expired());
}

// The point of the park: jobs one after another run on the thread the first one started.
TEST(ParkedThread, AJobAfterAnotherReusesItsThread) {
  std::thread::id first;
  ParkedThread([&] { first = std::this_thread::get_id(); }).Join();
  const size_t started = ParkedThread::StartedCount();
  for (int round = 0; round < 20; ++round) {
    std::thread::id next;
    ParkedThread([&] { next = std::this_thread::get_id(); }).Join();
    EXPECT_NE(next, std::this_thread::get_id());
  }
  EXPECT_EQ(ParkedThread::StartedCount(), started);
  EXPECT_GE(ParkedThread::IdleCount(), 1u);
}

// Jobs at once each get a thread of their own: none waits behind another. Each waits until all
// have begun, which only happens when they run side by side.
TEST(ParkedThread, JobsAtOnceRunSideBySide) {
  constexpr int kJobs = 12;
  std::mutex mutex;
  std::condition_variable changed;
  int begun = 0;
  std::atomic<int> met{0};
  std::vector<ParkedThread> threads;
  for (int k = 0; k < kJobs; ++k) {
    threads.emplace_back([&] {
      std::unique_lock lock(mutex);
      ++begun;
      changed.notify_all();
      if (changed.wait_for(lock, std::chrono::seconds(30), [&] { return begun == kJobs; })) ++met;
    });
  }
  for (ParkedThread& thread : threads) thread.Join();
  EXPECT_EQ(met.load(), kJobs);
}

TEST(ParkedThread, ADetachedJobRunsAndAMovedThreadStillJoins) {
  std::promise<int> result;
  std::future<int> detached = result.get_future();
  ParkedThread::Detach([&result] { result.set_value(5); });
  EXPECT_EQ(detached.get(), 5);

  std::atomic<int> value{0};
  ParkedThread moved([&] { value = 1; });
  ParkedThread target;
  EXPECT_FALSE(target.Joinable());
  target = std::move(moved);
  EXPECT_FALSE(moved.Joinable());
  target.Join();
  EXPECT_EQ(value.load(), 1);
}

}  // namespace
}  // namespace corvane
