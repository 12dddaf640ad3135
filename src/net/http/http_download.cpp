#include "net/http/http_download.h"

#include <algorithm>

#include "net/http/text_helpers.h"
#include "platform/codepage.h"
#include "platform/fs.h"

namespace corvane {
namespace {

const std::string& TimeoutText() {
  static const std::string text = Utf8ToAnsi("超时错误");
  return text;
}

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += kPathSeparator;
  return folder;
}

}  // namespace

THttpDownload::THttpDownload(uint8_t connection_count, const TickClock& clock)
    : clock_(clock), folder_(ProgramFolder()), connection_count_(connection_count) {}

THttpDownload::~THttpDownload() {
  state_.store(TState::kClosing);
  for (size_t slot = 0; slot < workers_.size(); ++slot) {
    std::unique_ptr<THttpWorker> worker;
    {
      const std::lock_guard lock(lock_);
      worker = std::move(workers_[slot]);
    }
    // Its final OnFail puts its unfinished range back.
    worker.reset();
  }
  // The partial file reaches the disk before the resume file lists what it lacks.
  const bool intact = writer_ == nullptr || writer_->Close();
  if (pool_ != nullptr) {
    if (intact) {
      pool_->Close();
    } else {
      pool_->Discard();
    }
  }
}

void THttpDownload::SetAddresses(std::vector<std::string> addresses) {
  addresses_ = std::move(addresses);
  address_cursor_ = 0;
}

std::string THttpDownload::NextAddress() {
  if (address_cursor_ >= addresses_.size()) address_cursor_ = 0;
  if (addresses_.empty()) return {};
  return addresses_[address_cursor_++];
}

int THttpDownload::MinimumRangeCount() const {
  const int count = connection_count_.load();
  return count < 2 ? count : 2 * count;
}

std::string THttpDownload::ErrorText() const {
  const std::lock_guard lock(error_mutex_);
  return error_text_;
}

std::string THttpDownload::FileName() const {
  const std::lock_guard lock(names_mutex_);
  return file_name_;
}

std::string THttpDownload::PartialPath() const { return folder_ + FileName() + ".!tmp"; }

void THttpDownload::SetErrorText(std::string text) {
  const std::lock_guard lock(error_mutex_);
  error_text_ = std::move(text);
}

void THttpDownload::Fail(std::string text) {
  SetErrorText(std::move(text));
  // Closing stays: destruction has begun.
  TState state = state_.load();
  while (state != TState::kClosing && state != TState::kFailed && !state_.compare_exchange_weak(state, TState::kFailed)) {
  }
}

void THttpDownload::RaiseError() {
  if (StateIs(TState::kClosing) || reported_.exchange(true)) return;
  if (OnError) OnError(*this);
}

void THttpDownload::RaiseComplete() {
  if (StateIs(TState::kClosing) || reported_.exchange(true)) return;
  if (OnComplete) OnComplete(*this);
}

void THttpDownload::Start(std::string_view url, std::string_view folder, int64_t expected_size) {
  TState idle = TState::kIdle;
  if (!state_.compare_exchange_strong(idle, TState::kProbing)) return;
  expected_size_ = expected_size;
  url_ = ReplaceAll(ReplaceAll(url, "\\\\", "/"), "\\", "/");
  if (!folder.empty()) {
    folder_ = WithSeparator(std::string(folder));
    CreateFolders(folder_);
  }
  auto request = std::make_unique<THttpHeader>();
  request->SetRequest("GET", url_);
  if (connection_count_.load() != 0) request->SetRange(0, 0);
  {
    const std::lock_guard lock(lock_);
    if (workers_.empty()) {
      if (connection_count_.load() == 0) connection_count_.store(1);
      for (int slot = 0; slot < connection_count_.load(); ++slot) {
        workers_.push_back(std::make_unique<THttpWorker>(slot + 1, NextAddress(), Events(), clock_));
      }
    }
    idle_count_.store(0);
    start_tick_ = clock_.Now();
    workers_[0]->StartRequest(std::move(request), std::nullopt);
  }
}

void THttpDownload::CheckTimeouts() {
  const uint32_t now = clock_.Now();
  for (size_t slot = 0; slot < workers_.size(); ++slot) {
    std::unique_ptr<THttpWorker> stale;
    {
      const std::lock_guard lock(lock_);
      if (workers_[slot] != nullptr && workers_[slot]->IsStale(now)) stale = std::move(workers_[slot]);
    }
    if (stale == nullptr) continue;
    // Its final OnFail puts its range back and installs a replacement in the emptied slot.
    stale.reset();
    if (slot == 0 && !reported_.load() && (StateIs(TState::kProbing) || received_bytes_.load() == 0)) {
      SetErrorText(TimeoutText());
      RaiseError();
    }
  }
}

void THttpDownload::HandOutFirstRanges(const std::string& etag) {
  const std::lock_guard lock(lock_);
  for (size_t slot = 1; slot < workers_.size(); ++slot) {
    if (workers_[slot] == nullptr) continue;
    std::optional<RangeRequest> next = TakeNextRequest();
    if (!next) {
      ++idle_count_;
      break;
    }
    if (!etag.empty()) next->request->SetHeader("ETag", etag);
    workers_[slot]->StartRequest(std::move(next->request), next->range);
  }
}

THttpDownload::RangeRequest THttpDownload::RequestFor(TDownloadRange range) const {
  auto request = std::make_unique<THttpHeader>();
  request->SetRequest("GET", url_);
  request->SetRange(range.First, range.Last);
  return RangeRequest{std::move(request), range};
}

std::optional<THttpDownload::RangeRequest> THttpDownload::TakeNextRequest() {
  if (pool_ == nullptr) return std::nullopt;
  const std::optional<TDownloadRange> range = pool_->TakeRange();
  if (!range) return std::nullopt;
  return RequestFor(*range);
}

// Under lock_: the upper half of what another worker has still to deliver of its range, when
// both halves are worth a request. Keeps every connection busy to the end instead of leaving
// the last ranges to a few.
std::optional<THttpDownload::RangeRequest> THttpDownload::TakeOverTail(const THttpWorker& thief) {
  THttpWorker::Assignment* widest = nullptr;
  const auto left = [](const THttpWorker::Assignment& assigned) { return assigned.range.Last + 1 - assigned.delivered; };
  for (const std::unique_ptr<THttpWorker>& other : workers_) {
    if (other == nullptr || other.get() == &thief || !other->Assigned()) continue;
    if (widest == nullptr || left(*other->Assigned()) > left(*widest)) widest = &*other->Assigned();
  }
  if (widest == nullptr || left(*widest) < 2 * kSmallestTakeOver) return std::nullopt;
  const int64_t kept_last = widest->delivered + left(*widest) / 2 - 1;
  const TDownloadRange tail{kept_last + 1, widest->range.Last};
  widest->range.Last = kept_last;
  return RequestFor(tail);
}

// Under lock_. True when the download must report an error: every slot has found nothing to do.
bool THttpDownload::GiveNextRange(THttpWorker& worker) {
  std::optional<RangeRequest> next = TakeNextRequest();
  if (!next) next = TakeOverTail(worker);
  if (next) {
    worker.StartRequest(std::move(next->request), next->range);
    return false;
  }
  worker.StopWatching();
  return ++idle_count_ >= connection_count_.load();
}

// Under lock_: what the worker's range still lacks goes back to the pool.
void THttpDownload::PutBackRest(THttpWorker& worker) {
  std::optional<THttpWorker::Assignment>& assigned = worker.Assigned();
  if (!assigned) return;
  if (pool_ != nullptr && assigned->delivered <= assigned->range.Last) {
    pool_->AddRange(assigned->delivered, assigned->range.Last);
  }
  assigned.reset();
}

HttpWorkerEvents::DataVerdict THttpDownload::OnData(THttpWorker& worker, size_t count, int64_t offset) {
  const TState state = state_.load();
  if (state == TState::kClosing || state == TState::kFailed || writer_ == nullptr) return DataVerdict::kRefused;
  size_t taken = count;
  bool filled = false;
  {
    const std::lock_guard lock(lock_);
    if (std::optional<THttpWorker::Assignment>& assigned = worker.Assigned()) {
      // Bytes beyond the range: a longer answer than asked for, or a tail another worker took over.
      const int64_t room = std::max<int64_t>(assigned->range.Last + 1 - offset, 0);
      if (static_cast<int64_t>(count) >= room) {
        taken = static_cast<size_t>(room);
        filled = true;
      }
      assigned->delivered = offset + static_cast<int64_t>(taken);
    }
  }
  // The writer takes the worker's buffer over instead of copying it.
  if (taken > 0 && !writer_->WriteBuffer(worker.TransferBuffer(), THttpWorker::kTransferBufferSize, taken, offset)) {
    if (writer_->Failed()) Fail("cannot write " + PartialPath() + ": " + writer_->ErrorText());
    return DataVerdict::kRefused;
  }
  fruitless_takes_.store(0);
  const int64_t received = received_bytes_ += static_cast<int64_t>(taken);
  if (OnReceiveProgress) OnReceiveProgress(*this, Elapsed(), received, file_size_.load());
  return filled ? DataVerdict::kRangeFilled : DataVerdict::kTaken;
}

void THttpDownload::OnDone(THttpWorker& worker) {
  if (file_size_.load() == 0) file_size_.store(worker.Response().Received);
  bool complete = false;
  bool report = false;
  {
    const std::lock_guard lock(lock_);
    // A server may answer with less than the range asked for; the rest is fetched again.
    PutBackRest(worker);
    complete = received_bytes_.load() >= file_size_.load();
    if (!complete && !StateIs(TState::kClosing)) report = GiveNextRange(worker);
  }
  if (complete) {
    worker.StopWatching();
    Finish(worker.Response().ContentCodingBits());
  } else if (report) {
    RaiseError();
  }
}

void THttpDownload::OnFail(THttpWorker& worker) {
  bool report = false;
  {
    const std::lock_guard lock(lock_);
    report = HandleFailure(worker);
  }
  if (report) RaiseError();
}

// Under lock_. True when the download must report an error.
bool THttpDownload::HandleFailure(THttpWorker& worker) {
  if (pool_ == nullptr) {
    // Without ranges nothing can be fetched again: a broken single transfer ends the download.
    if (!single_transfer_.load() || finished_.load() || StateIs(TState::kClosing)) return false;
    Fail(worker.FailureText() + " (the server does not resume this file)");
    return true;
  }
  if (!worker.Assigned()) {
    if (StateIs(TState::kFailed)) return true;
    worker.StopWatching();
    return false;
  }
  PutBackRest(worker);
  const bool fruitless = worker.Response().Received == 0;
  const TState state = state_.load();
  if (state == TState::kFailed) return true;
  if (state == TState::kClosing) return false;
  return RetryRange(worker, fruitless);
}

// Under lock_: the next take after a failed one, by this worker or by its replacement.
bool THttpDownload::RetryRange(THttpWorker& worker, bool fruitless) {
  const int limit = kFruitlessTakesPerConnection * std::max(connection_count_.load(), 1);
  if (fruitless && ++fruitless_takes_ >= limit) {
    Fail(worker.FailureText().empty() ? ErrorText() : worker.FailureText());
    return true;
  }
  if (!worker.Terminated()) return GiveNextRange(worker);
  std::unique_ptr<THttpWorker>& slot = workers_[static_cast<size_t>(worker.Slot() - 1)];
  if (slot != nullptr) {
    // Not stopped by the watchdog but by a fault of its own; the slot cannot be refilled.
    Fail(worker.FailureText());
    return true;
  }
  slot = std::make_unique<THttpWorker>(worker.Slot(), worker.Address(), Events(), clock_);
  return GiveNextRange(*slot);
}

}  // namespace corvane
