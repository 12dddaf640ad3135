// The finisher of downloaded entries: order, results, the bound on waiting entries, errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "update/entry_finisher.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;

// The finishing function returns true for even indices. Settle therefore reports 6, 4 and 2 out of
// 6 down to 2, in hand-over order. seen shows that every index, odd ones too, was finished in that
// same order.
TEST(EntryFinisher, FinishesInTheOrderHandedOverAndReportsOnlyTheSuccesses) {
  std::mutex seen_lock;
  std::vector<size_t> seen;
  EntryFinisher finisher(
      [&](size_t index) {
        // seen is locked because the finishing function runs on a thread other than the test's, as
        // the next test shows by blocking inside it while Add returns.
        const std::lock_guard lock(seen_lock);
        seen.push_back(index);
        return index % 2 == 0;
      },
      2);
  for (const size_t index : {6, 5, 4, 3, 2}) finisher.Add(index);
  EXPECT_THAT(finisher.Settle(), ElementsAre(6, 4, 2));
  EXPECT_THAT(seen, ElementsAre(6, 5, 4, 3, 2));
  // A settled finisher takes more and reports only what came after.
  finisher.Add(8);
  EXPECT_THAT(finisher.Settle(), ElementsAre(8));
}

// With a bound of 1, entry 0 being finished and entry 1 waiting fill the finisher. Add(2) on
// another thread must then block until release lets entry 0 complete.
TEST(EntryFinisher, AddWaitsWhileAsManyEntriesWaitAsAllowed) {
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  std::atomic<int> started{0};
  EntryFinisher finisher(
      [&](size_t) {
        started.fetch_add(1);
        released.wait();
        return true;
      },
      1);
  finisher.Add(0);
  while (started.load() == 0) std::this_thread::yield();
  finisher.Add(1);  // waits while entry 0 is being finished
  std::atomic<bool> third_added{false};
  std::thread adder([&] {
    finisher.Add(2);
    third_added.store(true);
  });
  // The 50 ms give an Add that wrongly returns time to set third_added.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(third_added.load()) << "a second waiting entry was taken although only one may wait";
  release.set_value();
  adder.join();
  EXPECT_THAT(finisher.Settle(), ElementsAre(0, 1, 2));
}

TEST(EntryFinisher, AnErrorComesOutOfSettleAfterTheOtherEntriesAreFinished) {
  std::atomic<int> finished{0};
  EntryFinisher finisher(
      [&](size_t index) {
        // Entry 1 throws, but entries 2 and 0 still finish, so finished reaches 2 before Settle
        // rethrows the error.
        if (index == 1) throw std::runtime_error("cannot unpack");
        finished.fetch_add(1);
        return true;
      },
      4);
  for (const size_t index : {2, 1, 0}) finisher.Add(index);
  EXPECT_THROW(finisher.Settle(), std::runtime_error);
  EXPECT_EQ(finished.load(), 2);
}

TEST(EntryFinisher, DestructionWaitsForTheEntriesHandedOver) {
  std::atomic<int> finished{0};
  {
    EntryFinisher finisher(
        [&](size_t) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          finished.fetch_add(1);
          return true;
        },
        8);
    // A bound of 8 means none of the four Adds waits. Leaving the scope must still block until all
    // four have run, at about 5 ms each.
    for (size_t index = 0; index < 4; ++index) finisher.Add(index);
  }
  EXPECT_EQ(finished.load(), 4);
}

}  // namespace
}  // namespace corvane
