/*
 * Exercises TBGFileStream. It accepts blocks with their file offsets on the caller's thread,
 * writes them to one file from a writer thread, and calls the written event with each block's
 * length once that block is written. WrittenLog can hold that thread inside the event so that
 * later blocks pile up in the queue. This is how the tests observe write order, the queue limit
 * and buffer hand-back. Other tests cover open modes, refused writes, offsets beyond 32 bits, a
 * device that is always full, and the sync hooks. ReadAt reads bytes back at a given offset.
 */
#include "net/http/bg_file_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/required_peer.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// Holds the writer thread inside OnWritten until released, so that blocks can be queued while
// the thread is away; records the length of every block written.
class WrittenLog {
public:
  // The event records the count and notifies before it waits. WaitForCount therefore sees the
  // block even though the thread then stays held until Release.
  TBGFileStream::WrittenEvent Event() {
    return [this](TBGFileStream&, int64_t count) {
      std::unique_lock lock(mutex_);
      counts_.push_back(count);
      changed_.notify_all();
      changed_.wait(lock, [this] { return !held_; });
    };
  }
  // Call this before the first write, so the thread stops in that block's event and every later
  // block waits in the queue.
  void Hold() {
    const std::lock_guard lock(mutex_);
    held_ = true;
  }
  void Release() {
    const std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  void WaitForCount(size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return counts_.size() >= count; });
  }
  std::vector<int64_t> Counts() const {
    const std::lock_guard lock(mutex_);
    return counts_;
  }

private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  std::vector<int64_t> counts_;
};

std::string ReadAt(const std::string& path, int64_t offset, size_t length) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(offset);
  std::string bytes(length, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(length));
  // A read that runs past the end gives fewer bytes, so the result is trimmed to what was actually
  // read.
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// The block lengths differ (1, 2, 3), so the recorded counts reveal the order. The blocks were
// queued as 300, 100, 200 but must be written as 100, 200, 300 after the first one.
TEST(BGFileStream, WritesQueuedBlocksLowestOffsetFirst) {
  const TempFolder dir;
  WrittenLog log;
  TBGFileStream writer(dir / "part.!tmp", log.Event(), {});
  log.Hold();
  ASSERT_TRUE(writer.Write("x", 1, 0));
  log.WaitForCount(1);
  // The thread is held in the first block's event while these three are queued.
  ASSERT_TRUE(writer.Write("ccc", 3, 300));
  ASSERT_TRUE(writer.Write("a", 1, 100));
  ASSERT_TRUE(writer.Write("bb", 2, 200));
  log.Release();
  EXPECT_TRUE(writer.Close());
  EXPECT_EQ(log.Counts(), (std::vector<int64_t>{1, 1, 2, 3}));
  EXPECT_EQ(ReadAt(dir / "part.!tmp", 100, 1), "a");
  EXPECT_EQ(ReadAt(dir / "part.!tmp", 200, 2), "bb");
  EXPECT_EQ(ReadAt(dir / "part.!tmp", 300, 3), "ccc");
}

// No Close is called. The destructor alone must write all 20 blocks of 100000 bytes, 2000000 in
// total, and report each of them.
TEST(BGFileStream, DestructionWritesWhatWasQueued) {
  const TempFolder dir;
  std::atomic<int64_t> written{0};
  const std::string block(100000, 'q');
  {
    TBGFileStream writer(dir / "part.!tmp", [&](TBGFileStream&, int64_t count) { written += count; }, {});
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(writer.Write(block.data(), block.size(), i * 100000));
  }
  EXPECT_EQ(written.load(), 2000000);
  EXPECT_EQ(ReadFile(dir / "part.!tmp"), std::string(2000000, 'q'));
}

// The default mode keeps the rest of an existing file. kTruncate empties it, so the five bytes
// before offset 5 read back as zeros and the file is 15 bytes long.
TEST(BGFileStream, KeepsTheOtherBytesOfAnExistingFileOrEmptiesItWhenTold) {
  const TempFolder dir;
  WriteFile(dir / "keep", "abcdefghijklmnopqrst");
  WriteFile(dir / "fresh", "abcdefghijklmnopqrst");
  {
    TBGFileStream keep(dir / "keep", {}, {});
    TBGFileStream::Options truncate;
    truncate.open_mode = FileOpenMode::kTruncate;
    TBGFileStream fresh(dir / "fresh", {}, truncate);
    EXPECT_TRUE(keep.Write("0123456789", 10, 5));
    EXPECT_TRUE(fresh.Write("0123456789", 10, 5));
  }
  EXPECT_EQ(ReadFile(dir / "keep"), "abcde0123456789pqrst");
  EXPECT_EQ(ReadFile(dir / "fresh"), std::string(5, '\0') + "0123456789");
}

// A zero count, a null pointer and a negative offset are refused, as are writes to a stream that
// failed to open or has been closed. None of them reaches the event.
TEST(BGFileStream, RefusesWritesWithoutBytesOrPlaceAndCallsNothing) {
  const TempFolder dir;
  int calls = 0;
  TBGFileStream writer(dir / "part", [&](TBGFileStream&, int64_t) { ++calls; }, {});
  EXPECT_FALSE(writer.Write("abc", 0, 0));
  EXPECT_FALSE(writer.Write(nullptr, 3, 0));
  EXPECT_FALSE(writer.Write("abc", 3, -1));
  TBGFileStream nowhere(dir / "missing/folder/part", [&](TBGFileStream&, int64_t) { ++calls; }, {});
  EXPECT_FALSE(nowhere.IsOpen());
  EXPECT_FALSE(nowhere.Write("abc", 3, 0));
  EXPECT_TRUE(writer.Close());
  EXPECT_FALSE(writer.Write("abc", 3, 0));
  EXPECT_EQ(calls, 0);
}

// Offsets 2^31 (2147483648) and 2^32 + 5 (4294967301) check that positions are not cut to 32 bits.
TEST(BGFileStream, PlacesBlocksBeyondTwoAndFourGiB) {
  const TempFolder dir;
  std::atomic<int> calls{0};
  const int64_t offsets[] = {int64_t{1} << 31, (int64_t{1} << 32) + 5};
  {
    TBGFileStream writer(dir / "sparse", [&](TBGFileStream&, int64_t) { ++calls; }, {});
    for (const int64_t offset : offsets) ASSERT_TRUE(writer.Write("edge", 4, offset));
    EXPECT_TRUE(writer.Close());
  }
  EXPECT_EQ(calls.load(), 2);
  for (const int64_t offset : offsets) EXPECT_EQ(ReadAt(dir / "sparse", offset, 4), "edge") << offset;
}

// /dev/full opens but fails every write for lack of space. Write only queues the block and returns
// true, the failure shows up at Close, and the failed block raises no event.
TEST(BGFileStream, ReportsABlockThatCouldNotBeWritten) {
  struct stat st{};
  CORVANE_REQUIRE_PEER(::stat("/dev/full", &st) == 0, "/dev/full is missing");
  int calls = 0;
  TBGFileStream writer("/dev/full", [&](TBGFileStream&, int64_t) { ++calls; }, {});
  ASSERT_TRUE(writer.IsOpen());
  EXPECT_TRUE(writer.Write("abc", 3, 0));
  EXPECT_FALSE(writer.Close());
  EXPECT_TRUE(writer.Failed());
  EXPECT_TRUE(writer.OutOfSpace());
  EXPECT_NE(writer.ErrorText(), "");
  EXPECT_EQ(calls, 0);
}

// While blocks come in, each sync finds on the disk every block accepted before its start.
TEST(BGFileStream, EachSyncCoversTheBlocksAcceptedBeforeIt) {
  const TempFolder dir;
  constexpr size_t kBlock = 4096;
  std::atomic<size_t> accepted{0};
  size_t noted = 0;  // the writer's threads only, one sync at a time
  std::atomic<int> syncs{0};
  std::atomic<int> covered{0};
  TBGFileStream::Options options;
  options.sync.interval_ms = 5;
  // before runs at the start of each sync and notes how many blocks had been accepted. after
  // checks that the first byte of each of those blocks holds its letter, for example 'a' + 27 % 26
  // = 'b' for block 27.
  options.sync.before = [&] { noted = accepted.load(); };
  options.sync.after = [&](bool on_disk) {
    std::string data(noted * kBlock, '\0');
    std::ifstream in(dir / "part", std::ios::binary);
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    bool all = on_disk && in.gcount() == static_cast<std::streamsize>(data.size());
    for (size_t block = 0; all && block < noted; ++block) all = data[block * kBlock] == static_cast<char>('a' + block % 26);
    if (all) ++covered;
    ++syncs;
  };
  TBGFileStream writer(dir / "part", {}, options);
  ASSERT_TRUE(writer.IsOpen());
  // Writing stops after three syncs or 2000 blocks. The 1 ms pause lets the 5 ms sync interval
  // pass between writes.
  for (size_t block = 0; syncs.load() < 3 && block < 2000; ++block) {
    const std::string bytes(kBlock, static_cast<char>('a' + block % 26));
    ASSERT_TRUE(writer.Write(bytes.data(), kBlock, static_cast<int64_t>(block * kBlock)));
    ++accepted;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(writer.Close());
  EXPECT_GE(syncs.load(), 3) << accepted.load();
  // Every sync must have found all of the blocks noted at its start.
  EXPECT_EQ(covered.load(), syncs.load());
}

TEST(BGFileStream, TakesBuffersOverAndGivesWrittenOnesBack) {
  const TempFolder dir;
  WrittenLog log;
  TBGFileStream writer(dir / "part", log.Event(), {});
  TBGFileStream::Buffer buffer = std::make_unique<char[]>(8);
  std::memcpy(buffer.get(), "abcdefgh", 8);
  const char* first = buffer.get();
  // The stream takes the 8-byte buffer holding 5 bytes for offset 10 and gives the caller a
  // different buffer in its place.
  ASSERT_TRUE(writer.WriteBuffer(buffer, 8, 5, 10));
  ASSERT_NE(buffer, nullptr);
  EXPECT_NE(buffer.get(), first);
  log.WaitForCount(1);
  // The written buffer is the one handed back next.
  std::memcpy(buffer.get(), "12345678", 8);
  ASSERT_TRUE(writer.WriteBuffer(buffer, 8, 8, 0));
  EXPECT_EQ(buffer.get(), first);
  // Refused: the caller keeps its buffer.
  EXPECT_FALSE(writer.WriteBuffer(buffer, 8, 9, 0));
  EXPECT_FALSE(writer.WriteBuffer(buffer, 8, 3, -1));
  EXPECT_EQ(buffer.get(), first);
  EXPECT_TRUE(writer.Close());
  // Bytes 8 and 9 were never written and read back as zeros between the two blocks.
  EXPECT_EQ(ReadFile(dir / "part"), "12345678" + std::string(2, '\0') + "abcde");
}

// The limit is 3000 bytes. Three 1000-byte blocks queued behind the held first one fill the queue,
// so the fourth Write blocks in the late thread until Release lets the queue drain. The 100 ms
// sleep only shows that it has not returned before then.
TEST(BGFileStream, AWriteThatDoesNotFitWaitsUntilTheQueueDrains) {
  const TempFolder dir;
  WrittenLog log;
  const std::string block(1000, 'b');
  TBGFileStream::Options options;
  options.queue_limit = 3000;
  TBGFileStream writer(dir / "part", log.Event(), options);
  log.Hold();
  ASSERT_TRUE(writer.Write(block.data(), block.size(), 0));
  log.WaitForCount(1);
  // The writer thread is held after the first block; three more fill the queue.
  for (int64_t offset : {1000, 2000, 3000}) ASSERT_TRUE(writer.Write(block.data(), block.size(), offset));
  std::atomic<bool> fourth_queued{false};
  std::thread late([&] {
    EXPECT_TRUE(writer.Write(block.data(), block.size(), 4000));
    fourth_queued = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fourth_queued.load());
  log.Release();
  late.join();
  EXPECT_TRUE(fourth_queued.load());
  EXPECT_TRUE(writer.Close());
  EXPECT_EQ(ReadFile(dir / "part"), std::string(5000, 'b'));
}

}  // namespace
}  // namespace corvane
