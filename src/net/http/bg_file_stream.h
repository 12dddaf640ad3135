#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/http/disk_syncer.h"
#include "net/http/thread_park.h"
#include "platform/file_io.h"

namespace corvane {

// Takes blocks of downloaded data, each with its file offset, from several threads at once and
// writes them to one file on a thread of its own, so that network threads never wait for the
// disk. Pending blocks are written lowest offset first.
//
// The queue is bounded: a Write whose block does not fit waits until the writer has drained
// enough, so memory stays bounded when the disk is slower than the network.
class TBGFileStream {
public:
  static constexpr size_t kDefaultQueueLimit = 32 * 1024 * 1024;

  struct Options {
    FileOpenMode open_mode = FileOpenMode::kKeep;
    size_t queue_limit = kDefaultQueueLimit;
    // Every block reaches the disk before the next is written. Without it the file reaches the
    // disk when Close flushes it, which is what a resume record needs, at a far lower cost.
    bool write_through = false;
    // Brings the disk up to date about every interval_ms while blocks are written (0: only Close
    // does): before runs on the writer thread, every block accepted before it is written, and a
    // thread of its own flushes the file while writing goes on and then calls after, which tells
    // whether all of that worked. One such flush at a time; Close does not wait for one in
    // progress, and after is not called once Close has begun.
    struct Sync {
      uint32_t interval_ms = 0;
      std::function<void()> before;
      std::function<void(bool on_disk)> after;
    } sync;
  };

  // Runs on the writer thread after each block written completely.
  using WrittenEvent = std::function<void(TBGFileStream& sender, int64_t count)>;

  TBGFileStream(std::string_view path, WrittenEvent on_written, Options options);
  // Close.
  ~TBGFileStream();
  TBGFileStream(const TBGFileStream&) = delete;
  TBGFileStream& operator=(const TBGFileStream&) = delete;

  using Buffer = std::unique_ptr<char[]>;

  bool IsOpen() const { return open_; }
  // Queues a copy of the bytes for offset; the caller may reuse its buffer at once. False, with
  // nothing queued, when the file is not open, the writer is closed or has failed, no bytes are
  // given or offset is negative.
  bool Write(const void* bytes, size_t length, int64_t offset);
  // Queues the first length bytes of buffer (buffer_size bytes long) for offset without a copy:
  // the writer takes the buffer over and gives back another of buffer_size bytes, one it has
  // finished with when it has one. Refused like Write, and then buffer stays as it was.
  bool WriteBuffer(Buffer& buffer, size_t buffer_size, size_t length, int64_t offset);
  // Writes every queued block, closes the file and ends the thread; later Writes are refused.
  // flush_to_disk: the data reaches the disk first, as it must before a resume record lists the
  // ranges it holds. True when every accepted block was written (and flushed). Any thread but the
  // writer's; a second call returns the first one's result.
  bool Close(bool flush_to_disk = true);

  // A block could not be written (disk full, I/O error): the file lacks data that was accepted.
  bool Failed() const;
  std::string ErrorText() const;
  // The failure was a full disk (or an exhausted quota).
  bool OutOfSpace() const;

private:
  struct Block {
    Buffer data;
    size_t length = 0;
    size_t size = 0;        // of the buffer
    bool reusable = false;  // a WriteBuffer buffer, worth keeping as a spare
  };
  // Buffers kept for reuse by WriteBuffer.
  static constexpr size_t kMaxSpares = 8;

  enum class Step { kWrite, kSync, kEnd };

  bool Reserve(size_t length);
  void Commit(int64_t offset, Block block);
  void Cancel(size_t length);
  Buffer TakeSpare(size_t size);
  void Run();
  Step TakeNext(int64_t& offset, Block& block);
  void WriteBlock(int64_t offset, Block block);
  void NoteFailure(std::string text, bool out_of_space);
  void StartSync();
  void SyncDone(const std::string& failure, bool out_of_space);

  const WrittenEvent on_written_;
  const size_t queue_limit_;
  const bool write_through_;
  const Options::Sync sync_;
  PositionedFile file_;
  bool open_ = false;

  mutable std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable space_ready_;
  // Equal offsets keep their arrival order.
  std::multimap<int64_t, Block> queue_;
  std::vector<Block> spares_;
  size_t queued_bytes_ = 0;  // includes blocks being copied in and the one being written
  int copying_ = 0;          // Writes that have taken room and are copying their block
  bool closing_ = false;
  bool failed_ = false;
  bool out_of_space_ = false;
  std::string error_text_;
  // Set while written blocks wait for a sync: when it is due.
  std::optional<std::chrono::steady_clock::time_point> sync_due_;
  bool sync_running_ = false;  // from the writer's request until after has returned

  std::mutex close_mutex_;
  bool closed_ = false;
  bool close_result_ = false;
  std::unique_ptr<TDiskSyncer> syncer_;  // the writer thread's, from its first flush on
  ParkedThread thread_;  // last: it uses everything above
};

}  // namespace corvane
