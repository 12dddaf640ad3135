/*
 * A bounded, offset-ordered file writer. Write and WriteBuffer first reserve queue room, then
 * build a block and either Commit it to queue_ or Cancel the reservation. The thread started in
 * the constructor runs Run, which loops on TakeNext. TakeNext either hands out the lowest-offset
 * block for WriteBlock, which writes it and frees its room, or starts a periodic sync, finished by
 * SyncDone on the TDiskSyncer's thread. All shared state sits under mutex_. copying_ keeps the
 * thread alive until every reserved block is committed or cancelled. Close sets closing_, joins
 * the thread, flushes and closes the file.
 */
#include "net/http/bg_file_stream.h"

#include <cstring>
#include <exception>
#include <new>

namespace corvane {

TBGFileStream::TBGFileStream(std::string_view path, WrittenEvent on_written, Options options)
    : on_written_(std::move(on_written)),
      queue_limit_(options.queue_limit),
      write_through_(options.write_through),
      sync_(std::move(options.sync)) {
  // When opening fails, no thread starts; every later Write is refused and Close returns false.
  open_ = file_.Open(path, options.open_mode, options.write_through);
  if (!open_) {
    error_text_ = file_.ErrorText();
    out_of_space_ = file_.OutOfSpace();
    return;
  }
  // The thread starts last, once every member Run uses has been set.
  thread_ = ParkedThread([this] { Run(); });
}

TBGFileStream::~TBGFileStream() { Close(); }

bool TBGFileStream::Reserve(size_t length) {
  std::unique_lock lock(mutex_);
  // A block larger than the whole limit still goes in once the queue is empty.
  space_ready_.wait(lock, [&] { return closing_ || failed_ || queued_bytes_ == 0 || queued_bytes_ + length <= queue_limit_; });
  if (closing_ || failed_) return false;
  // The room is taken before the block is made, so that waiting writers hold no copies.
  queued_bytes_ += length;
  // Counts reservations not yet committed, so TakeNext cannot end the thread while one is still in
  // flight.
  ++copying_;
  return true;
}

void TBGFileStream::Commit(int64_t offset, Block block) {
  {
    const std::lock_guard lock(mutex_);
    // queue_ is keyed by offset, so the writer takes the lowest offset pending, not the oldest
    // block.
    queue_.emplace(offset, std::move(block));
    --copying_;
  }
  work_ready_.notify_one();
}

void TBGFileStream::Cancel(size_t length) {
  {
    const std::lock_guard lock(mutex_);
    // Returns the reserved room. Waking the writer matters when closing, since copying_ may now be
    // zero.
    queued_bytes_ -= length;
    --copying_;
  }
  work_ready_.notify_one();
  space_ready_.notify_all();
}

TBGFileStream::Buffer TBGFileStream::TakeSpare(size_t size) {
  const std::lock_guard lock(mutex_);
  for (auto spare = spares_.begin(); spare != spares_.end(); ++spare) {
    if (spare->size != size) continue;
    Buffer buffer = std::move(spare->data);
    spares_.erase(spare);
    return buffer;
  }
  return nullptr;
}

bool TBGFileStream::Write(const void* bytes, size_t length, int64_t offset) {
  // Arguments are checked before Reserve, so a refused call never takes room.
  if (!open_ || bytes == nullptr || length == 0 || offset < 0 || !Reserve(length)) return false;
  Block block{nullptr, length, length};
  try {
    block.data = std::make_unique_for_overwrite<char[]>(length);
  } catch (const std::bad_alloc&) {
    Cancel(length);
    return false;
  }
  std::memcpy(block.data.get(), bytes, length);
  Commit(offset, std::move(block));
  return true;
}

bool TBGFileStream::WriteBuffer(Buffer& buffer, size_t buffer_size, size_t length, int64_t offset) {
  if (!open_ || buffer == nullptr || length == 0 || length > buffer_size || offset < 0 || !Reserve(length)) return false;
  // The replacement buffer is found or made before Commit. If that allocation fails, the caller's
  // buffer has not been handed over yet.
  Buffer next = TakeSpare(buffer_size);
  if (next == nullptr) {
    try {
      next = std::make_unique_for_overwrite<char[]>(buffer_size);
    } catch (const std::bad_alloc&) {
      Cancel(length);
      return false;
    }
  }
  Commit(offset, Block{std::move(buffer), length, buffer_size, true});
  buffer = std::move(next);
  return true;
}

TBGFileStream::Step TBGFileStream::TakeNext(int64_t& offset, Block& block) {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Close flushes by itself.
    const bool may_sync = !closing_ && sync_due_ && !sync_running_;
    // A due sync is served even when blocks are queued; StartSync writes those blocks itself
    // first.
    if (may_sync && std::chrono::steady_clock::now() >= *sync_due_) return Step::kSync;
    if (!queue_.empty()) break;
    // Closing ends the thread only when no accepted block is still being made.
    if (closing_ && copying_ == 0) return Step::kEnd;
    if (may_sync) {
      // A timed wait wakes the thread when the sync falls due, even if nothing is written.
      work_ready_.wait_until(lock, *sync_due_);
    } else {
      work_ready_.wait(lock);
    }
  }
  const auto first = queue_.begin();
  offset = first->first;
  block = std::move(first->second);
  queue_.erase(first);
  return Step::kWrite;
}

void TBGFileStream::WriteBlock(int64_t offset, Block block) {
  const bool written = file_.WriteAt(block.data.get(), block.length, offset);
  // A failed write still frees its room. From then on, failed_ makes Reserve refuse further
  // blocks.
  if (!written) NoteFailure(file_.ErrorText(), file_.OutOfSpace());
  const size_t length = block.length;
  {
    const std::lock_guard lock(mutex_);
    // Room is freed only after the write, so the block in progress still counts against
    // queue_limit_.
    queued_bytes_ -= length;
    if (block.reusable && spares_.size() < kMaxSpares) spares_.push_back(std::move(block));
    // Only the first write after a sync sets the due time. With a 500 ms interval and writes at 0
    // and 300 ms, the sync is due at 500.
    if (written && sync_.interval_ms > 0 && !sync_due_) {
      sync_due_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(sync_.interval_ms);
    }
  }
  space_ready_.notify_all();
  // The callback runs outside the lock, so it may call Failed or ErrorText.
  if (written && on_written_) on_written_(*this, static_cast<int64_t>(length));
}

// The first failure is the one worth telling.
void TBGFileStream::NoteFailure(std::string text, bool out_of_space) {
  const std::lock_guard lock(mutex_);
  if (failed_) return;
  failed_ = true;
  out_of_space_ = out_of_space;
  error_text_ = std::move(text);
}

// On the writer thread: what before notes is written now; the syncer makes it durable.
void TBGFileStream::StartSync() {
  if (sync_.before) sync_.before();
  // Swapping takes the whole queue at once. Blocks committed while these are written wait for
  // TakeNext.
  std::multimap<int64_t, Block> accepted;
  {
    const std::lock_guard lock(mutex_);
    accepted.swap(queue_);
  }
  for (auto& [offset, block] : accepted) WriteBlock(offset, std::move(block));
  {
    const std::lock_guard lock(mutex_);
    // The flush covers every block written so far.
    sync_due_.reset();
    // While this is set, may_sync stays false, so a second sync cannot start.
    sync_running_ = true;
  }
  // Made at the first flush: a file written within one interval never needs its thread.
  if (syncer_ == nullptr) {
    syncer_ = std::make_unique<TDiskSyncer>(
        file_, [this](const std::string& failure, bool out_of_space) { SyncDone(failure, out_of_space); });
  }
  syncer_->Request();
}

// On the syncer's thread.
void TBGFileStream::SyncDone(const std::string& failure, bool out_of_space) {
  if (!failure.empty()) NoteFailure(failure, out_of_space);
  // after receives false for any failure so far, not only for this flush.
  if (sync_.after) sync_.after(!Failed());
  {
    const std::lock_guard lock(mutex_);
    sync_running_ = false;
  }
  // Wakes TakeNext, which may have been waiting with syncing disallowed.
  work_ready_.notify_all();
}

void TBGFileStream::Run() {
  int64_t offset = 0;
  Block block;
  try {
    for (Step step = TakeNext(offset, block); step != Step::kEnd; step = TakeNext(offset, block)) {
      if (step == Step::kSync) {
        StartSync();
      } else {
        WriteBlock(offset, std::move(block));
      }
    }
  } catch (const std::exception& error) {
    // Other errors end the thread as well; they are recorded here as the failure.
    const std::lock_guard lock(mutex_);
    failed_ = true;
    error_text_ = std::string("writer stopped: ") + error.what();
  }
  // Whatever stopped the loop, no Write may wait for space any more.
  {
    const std::lock_guard lock(mutex_);
    // Makes later Reserve calls refuse, and releases any caller still waiting for room.
    closing_ = true;
  }
  space_ready_.notify_all();
}

bool TBGFileStream::Close(bool flush_to_disk) {
  const std::lock_guard close_lock(close_mutex_);
  // A repeated Close returns the first call's result.
  if (closed_) return close_result_;
  closed_ = true;
  if (!open_) return close_result_ = false;
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  work_ready_.notify_all();
  space_ready_.notify_all();
  // The join returns only after TakeNext finds the queue empty and copying_ at zero, so every
  // accepted block has been tried.
  thread_.Join();
  // A flush in progress is of no use to Close, which flushes by itself when asked.
  if (syncer_ != nullptr) syncer_->Abandon();
  // Write-through already put each block on disk, so a final flush is skipped.
  const bool flushed = write_through_ || !flush_to_disk || file_.Flush();
  if (!flushed) NoteFailure(file_.ErrorText(), file_.OutOfSpace());
  file_.Close();
  const std::lock_guard lock(mutex_);
  // failed_ covers write, sync and final-flush failures alike.
  close_result_ = !failed_;
  return close_result_;
}

bool TBGFileStream::Failed() const {
  const std::lock_guard lock(mutex_);
  return failed_;
}

bool TBGFileStream::OutOfSpace() const {
  const std::lock_guard lock(mutex_);
  return out_of_space_;
}

std::string TBGFileStream::ErrorText() const {
  const std::lock_guard lock(mutex_);
  return error_text_;
}

}  // namespace corvane
