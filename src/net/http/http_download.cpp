#include "net/http/http_download.h"

#include <algorithm>

#include "net/http/download_files.h"
#include "net/http/download_texts.h"
#include "base/text_helpers.h"
#include "platform/fs.h"

namespace corvane {
namespace {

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
    // Its final OnFail puts its unfinished range back.
    DestroyWorker(slot, std::nullopt);
  }
  // The partial file reaches the disk before the resume file lists what it lacks.
  const bool intact = writer_ == nullptr || writer_->Close();
  bool resumable = false;
  if (pool_ != nullptr) resumable = intact ? pool_->Close() : pool_->Abandon();
  // A partial file that no record describes is of no use to anyone.
  if (writer_ != nullptr && !resumable && !finished_.load()) RemoveIfPresent(PartialPath());
}

// Destroys the slot's worker, if any and, given stale_at, only when it is stale by then. Until its
// final OnFail it stays listed as retiring, so that a resume record written meanwhile still counts
// its range as missing.
bool THttpDownload::DestroyWorker(size_t slot, std::optional<uint32_t> stale_at) {
  std::unique_ptr<THttpWorker> worker;
  {
    const std::lock_guard lock(lock_);
    if (workers_[slot] == nullptr || (stale_at && !workers_[slot]->IsStale(*stale_at))) return false;
    worker = std::move(workers_[slot]);
    retiring_.push_back(worker.get());
  }
  const THttpWorker* gone = worker.get();
  worker.reset();
  const std::lock_guard lock(lock_);
  std::erase(retiring_, gone);
  return true;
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

std::string THttpDownload::PartialPath() const { return PartialFilePath(folder_ + FileName()); }

std::string THttpDownload::WriteFailureText() const {
  const std::string tmp = PartialPath();
  return writer_->OutOfSpace() ? download_text::DiskFull(tmp, writer_->ErrorText())
                               : download_text::CannotWrite(tmp, writer_->ErrorText());
}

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

// A file moved into place is reported also when destruction has begun meanwhile: the owner
// counts what it finds reported once the download is destroyed.
void THttpDownload::RaiseComplete() {
  if (reported_.exchange(true)) return;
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
  auto request = NewRequest();
  std::optional<TDownloadRange> first_range;
  if (skip_probe_ && expected_size_ > 0) {
    // One connection: a plain request, answered with the whole file.
    if (connection_count_.load() > 1) first_range = PlannedFirstRange();
    if (first_range) request->SetRange(first_range->First, first_range->Last);
  } else if (connection_count_.load() != 0) {
    request->SetRange(0, 0);
  }
  {
    const std::lock_guard lock(lock_);
    if (workers_.empty()) {
      if (connection_count_.load() == 0) connection_count_.store(1);
      // The other slots get their workers when there is a range for them: a file of one range
      // costs one thread.
      workers_.resize(static_cast<size_t>(connection_count_.load()));
      workers_[0] = NewWorker(0);
    }
    idle_count_.store(0);
    start_tick_ = clock_.Now();
    workers_[0]->StartRequest(std::move(request), first_range);
  }
}

// The worker of slot index (slot number index + 1); slots get their addresses in turn.
std::unique_ptr<THttpWorker> THttpDownload::NewWorker(size_t index) {
  return std::make_unique<THttpWorker>(static_cast<int>(index) + 1, NextAddress(), Events(), clock_, connections_);
}

std::unique_ptr<THttpHeader> THttpDownload::NewRequest() const {
  auto request = std::make_unique<THttpHeader>();
  request->SetRequest("GET", url_);
  if (connections_ != nullptr) request->RemoveHeader("Connection");
  return request;
}

// What the pool that the first answer sets up will hand out first: from the resume file when
// ResumeFrom will read it, else from the whole file.
std::optional<TDownloadRange> THttpDownload::PlannedFirstRange() const {
  const std::string target = folder_ + FileNameFromUrl(url_);
  const std::string resume_file = ResumeFilePath(target);
  const bool resumable = FileExists(resume_file) && FileExists(PartialFilePath(target)) &&
                         ResumeFileSize(resume_file) == expected_size_;
  return TDownLoadChunk::FirstRangeOf(resumable ? resume_file : std::string(), MinimumRangeCount(), expected_size_);
}

// The first answer set up the pool: the range the first request asked for is taken out of it.
// When the pool turned out otherwise, the worker fetches nothing of that answer (as after a
// probe) and takes its range from the pool.
void THttpDownload::ClaimFirstRange(THttpWorker& worker) {
  const std::lock_guard lock(lock_);
  std::optional<THttpWorker::Assignment>& assigned = worker.Assigned();
  if (assigned && !pool_->TakeExactly(assigned->range)) assigned.reset();
}

void THttpDownload::DropAssignment(THttpWorker& worker) {
  const std::lock_guard lock(lock_);
  worker.Assigned().reset();
}

void THttpDownload::CheckTimeouts() {
  const uint32_t now = clock_.Now();
  for (size_t slot = 0; slot < workers_.size(); ++slot) {
    // Its final OnFail puts its range back and installs a replacement in the emptied slot.
    if (!DestroyWorker(slot, now)) continue;
    if (slot == 0 && !reported_.load() && (StateIs(TState::kProbing) || received_bytes_.load() == 0)) {
      SetErrorText(download_text::Timeout());
      RaiseError();
    }
  }
}

void THttpDownload::HandOutFirstRanges(const std::string& etag) {
  const std::lock_guard lock(lock_);
  for (size_t slot = 1; slot < workers_.size(); ++slot) {
    std::optional<RangeRequest> next = TakeNextRequest();
    if (!next) {
      ++idle_count_;
      break;
    }
    // No worker of these slots has had a request yet, so none has been replaced.
    if (workers_[slot] == nullptr) workers_[slot] = NewWorker(slot);
    if (!etag.empty()) next->request->SetHeader("ETag", etag);
    workers_[slot]->StartRequest(std::move(next->request), next->range);
  }
}

THttpDownload::RangeRequest THttpDownload::RequestFor(TDownloadRange range) const {
  auto request = NewRequest();
  request->SetRange(range.First, range.Last);
  return RangeRequest{std::move(request), range};
}

std::optional<THttpDownload::RangeRequest> THttpDownload::TakeNextRequest() {
  if (pool_ == nullptr) return std::nullopt;
  const std::optional<TDownloadRange> range = pool_->TakeRange();
  if (!range) return std::nullopt;
  return RequestFor(*range);
}

// Under lock_: the upper part of the largest range a worker still has to pass on, taken from it;
// its range ends where the new one begins. None when no range is large enough to share.
std::optional<THttpDownload::RangeRequest> THttpDownload::TakeOverRequest() {
  if (pool_ == nullptr) return std::nullopt;
  THttpWorker::Assignment* largest = nullptr;
  int64_t largest_from = 0;
  for (const std::unique_ptr<THttpWorker>& owner : workers_) {
    if (owner == nullptr || !owner->Assigned()) continue;
    THttpWorker::Assignment& assigned = *owner->Assigned();
    const int64_t from = PassedOnEnd(*owner, assigned);
    if (largest == nullptr || assigned.range.Last - from > largest->range.Last - largest_from) {
      largest = &assigned;
      largest_from = from;
    }
  }
  if (largest == nullptr) return std::nullopt;
  const std::optional<int64_t> point = TakeOverPoint(largest_from, largest->range.Last, kTakeOverStep);
  if (!point) return std::nullopt;
  const TDownloadRange upper{*point, largest->range.Last};
  largest->range.Last = *point - 1;
  return RequestFor(upper);
}

// Under lock_: the offset up to which the worker has passed its range on or is passing it now.
int64_t THttpDownload::PassedOnEnd(const THttpWorker& worker, const THttpWorker::Assignment& assigned) const {
  int64_t end = assigned.delivered;
  for (const auto& [passing, passing_end] : passing_) {
    if (passing == &worker) end = std::max(end, passing_end);
  }
  return end;
}

// Under lock_. True when the download must report an error: every slot has found nothing to do.
bool THttpDownload::GiveNextRange(THttpWorker& worker) {
  std::optional<RangeRequest> next = TakeNextRequest();
  // Nothing left to start: rather than wait while another connection fetches the last range
  // alone, this one shares the largest range still in flight.
  if (!next) next = TakeOverRequest();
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
    if (const std::optional<THttpWorker::Assignment>& assigned = worker.Assigned()) {
      // Bytes beyond the range (a longer answer than asked for, or a range whose upper part
      // another worker has taken over) are not the range's.
      const int64_t room = std::max<int64_t>(assigned->range.Last + 1 - offset, 0);
      if (static_cast<int64_t>(count) >= room) {
        taken = static_cast<size_t>(room);
        filled = true;
      }
      if (taken > 0) passing_.emplace_back(&worker, offset + static_cast<int64_t>(taken));
    }
  }
  // The writer takes the worker's buffer over instead of copying it.
  const bool accepted =
      taken == 0 || writer_->WriteBuffer(worker.TransferBuffer(), THttpWorker::kTransferBufferSize, taken, offset);
  {
    // Only what the writer has accepted counts as delivered: a resume record may claim it.
    const std::lock_guard lock(lock_);
    std::erase_if(passing_, [&worker](const auto& entry) { return entry.first == &worker; });
    std::optional<THttpWorker::Assignment>& assigned = worker.Assigned();
    if (accepted && assigned) assigned->delivered = offset + static_cast<int64_t>(taken);
  }
  if (!accepted) {
    if (writer_->Failed()) Fail(WriteFailureText());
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
    // Its range is back in the pool (or the download is over): it is no longer in flight.
    if (worker.Terminated()) std::erase(retiring_, &worker);
  }
  if (report) RaiseError();
}

// Under lock_. True when the download must report an error.
bool THttpDownload::HandleFailure(THttpWorker& worker) {
  if (pool_ == nullptr) {
    if (finished_.load() || StateIs(TState::kClosing)) return false;
    // Without ranges nothing can be fetched again: a broken single transfer ends the download.
    if (single_transfer_.load()) {
      Fail(download_text::NotResumable(worker.FailureText()));
      return true;
    }
    // The first answer refused the file, or no answer came: that is the download's failure, told
    // at once. A probe stopped by the watchdog is reported by the watchdog.
    if (worker.Terminated()) return false;
    if (!StateIs(TState::kFailed)) Fail(worker.FailureText());
    worker.StopWatching();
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
  slot = std::make_unique<THttpWorker>(worker.Slot(), worker.Address(), Events(), clock_, connections_);
  return GiveNextRange(*slot);
}

}  // namespace corvane
