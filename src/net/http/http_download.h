#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/http/bg_file_stream.h"
#include "net/http/download_chunk.h"
#include "net/http/download_files.h"
#include "net/http/http_header.h"
#include "net/http/http_worker.h"
#include "platform/clock.h"

namespace corvane {

// Downloads one file over HTTP into a folder with several connections at once, each fetching byte
// ranges of the file, and resumes an interrupted download where it stopped.
//
// A first request asks for byte 0 only; its answer tells the size, whether ranges are served and
// the file's name. With ranges, the file is cut into ranges (or the missing ones are read back from
// "<name>.!dl"), the workers fetch them into "<name>.!tmp" through a background writer, and a
// worker that fails puts the rest of its range back. A worker that finds no range left to start
// takes over the upper part of the largest range still in flight, whose worker then stops where
// that part begins. Without ranges one worker fetches the body.
// At the end the owner's check, if any, reads the whole received file; only when it passes does the
// partial file become the file (renamed, or inflated when the transfer was compressed), dated by
// "Last-Modified", and the resume file goes. A file the check refuses goes with its resume file,
// and whatever the folder held under the file's name stays as it was. One that a stop keeps from
// its place (cutting its check short, or ending the renames tried while the place is held) stays
// with a record that lists only its last byte, for the next download to check and move.
//
// The owner (one thread) creates it, binds the events, calls Start, then CheckTimeouts every
// 10 ms until OnComplete or OnError has fired, and destroys it. At most one of the two fires, and
// only once. OnError never fires once destruction has begun; OnComplete fires whenever the file
// has been moved into place, also when a stop came meanwhile (then from within the destruction),
// so that after destroying it the owner knows whether the file is in place. Destruction stops and
// joins every thread and records the missing ranges, so that the next download of the same file
// fetches only those.
class THttpDownload final : private HttpWorkerEvents {
public:
  enum class TState : uint8_t { kIdle = 0, kProbing = 1, kTransferring = 2, kClosing = 4, kFailed = 5 };

  using Event = std::function<void(THttpDownload& sender)>;
  // elapsed ms since Start, a byte count, the file size (0 while unknown).
  using ProgressEvent = std::function<void(THttpDownload& sender, uint32_t elapsed_ms, int64_t bytes, int64_t file_size)>;

  // A worker with no progress for longer than this is replaced.
  static constexpr uint32_t kStallMs = THttpWorker::kStaleAfterMs;
  // Takes of ranges in a row that bring no byte, per connection, before the download fails.
  static constexpr int kFruitlessTakesPerConnection = 3;
  // A worker passes its bytes on in blocks of more than this many (a full transfer buffer less at
  // most one socket read); a range taken over from it ends a whole number of such blocks above
  // what it has passed on.
  static constexpr int64_t kTakeOverStep =
      static_cast<int64_t>(THttpWorker::kTransferBufferSize) - TBlockSocket::kBufferSize;
  // While a file downloads its resume record is brought up to date this often, so that a crash
  // or power loss costs little more than this much of the transfer. A file that arrives sooner
  // never has one written (unless stopped or failed).
  static constexpr uint32_t kResumeRecordIntervalMs = 1000;
  // A compressed transfer without an expected size inflates to at most this much.
  static constexpr int64_t kInflateLimitWithoutExpectation = 64 * 1024 * 1024;
  static constexpr int kRenameAttempts = 100;
  static constexpr uint32_t kRenamePauseMs = 100;

  // connection_count: worker slots; the update engine passes 1 for files below 4097 bytes, else 5.
  explicit THttpDownload(uint8_t connection_count, const TickClock& clock = SystemTickClock());
  ~THttpDownload();
  THttpDownload(const THttpDownload&) = delete;
  THttpDownload& operator=(const THttpDownload&) = delete;

  // Bound before Start; they run on the download's threads (OnError also on the owner's, from
  // CheckTimeouts), so handlers must be thread-safe.
  Event OnComplete;
  Event OnError;
  ProgressEvent OnReceiveProgress;  // after every block handed to the writer
  ProgressEvent OnWriteProgress;    // after every block written

  // Server addresses to connect to instead of the URL's host, one per worker in turn.
  void SetAddresses(std::vector<std::string> addresses);
  // Before Start: the workers take kept connections from the pool and put theirs back after a
  // clean response; the requests do not ask the server to close. The pool outlives the download.
  void KeepConnections(TConnectionPool& connections) { connections_ = &connections; }
  // Before Start: the expected size is the file's, so no probe asks for it. With one connection
  // the first request is a plain one for the whole file; with more it asks for the first range
  // (of the resume file's, when one is there) and the other workers start on the first answer.
  void SkipProbe() { skip_probe_ = true; }
  // Before Start: the check the received file must pass before it is moved into place.
  void CheckBeforeMove(DownloadCheck check) { check_ = std::move(check); }
  // Once, from the Idle state: fetches url (backslashes read as "/") into folder (created when
  // missing; empty: the program's folder). expected_size 0: no expectation.
  void Start(std::string_view url, std::string_view folder, int64_t expected_size);
  // The watchdog: replaces workers that have made no progress for kStallMs.
  void CheckTimeouts();

  std::string ErrorText() const;
  // The download failed because the check refused the received file; ErrorText is its reason.
  bool Refused() const { return refused_.load(); }
  std::string FileName() const;
  const std::string& Folder() const { return folder_; }
  int64_t FileSize() const { return file_size_.load(); }
  int64_t ReceivedBytes() const { return received_bytes_.load(); }
  int64_t WrittenBytes() const { return written_bytes_.load(); }
  TState State() const { return state_.load(); }

private:
  struct RangeRequest {
    std::unique_ptr<THttpHeader> request;
    TDownloadRange range;
  };

  HttpWorkerEvents& Events() { return *this; }
  Judgement OnResponse(THttpWorker& worker) override;
  DataVerdict OnData(THttpWorker& worker, size_t count, int64_t offset) override;
  void OnDone(THttpWorker& worker) override;
  void OnFail(THttpWorker& worker) override;

  Judgement JudgeWholeFile(THttpWorker& worker);
  Judgement JudgePartial(THttpWorker& worker);
  Judgement JudgeRefusedRange(THttpWorker& worker);
  Judgement FollowRedirect(THttpWorker& worker);
  Judgement SendAgainToHost(THttpWorker& worker);
  Judgement JudgeUnexpected(THttpWorker& worker);
  // "%s File (%s) Length Error: %d <> %d"
  static std::string LengthErrorText(const std::string& peer, const std::string& path, int64_t announced, int64_t expected);

  bool BeginFile(THttpWorker& worker, bool first, bool multiple);
  bool BeginChunkedFile(THttpWorker& worker);
  bool TakeFileName(THttpWorker& worker, const std::string& name);
  bool ResumeFrom(const std::string& resume_file, const std::string& tmp);
  // older: a resume file is there, which must not outlive the partial file's old contents.
  void StartNewFile(const std::string& resume_file, const std::string& tmp, bool older);
  void OpenWriter(const std::string& path, FileOpenMode mode);
  void HandOutFirstRanges(const std::string& etag);
  std::unique_ptr<THttpWorker> NewWorker(size_t index);
  std::unique_ptr<THttpHeader> NewRequest() const;
  std::optional<TDownloadRange> PlannedFirstRange() const;
  void ClaimFirstRange(THttpWorker& worker);
  void DropAssignment(THttpWorker& worker);
  RangeRequest RequestFor(TDownloadRange range) const;
  std::optional<RangeRequest> TakeNextRequest();
  std::optional<RangeRequest> TakeOverRequest();
  int64_t PassedOnEnd(const THttpWorker& worker, const THttpWorker::Assignment& assigned) const;
  bool DestroyWorker(size_t slot, std::optional<uint32_t> stale_at);
  std::vector<TDownloadRange> MissingRanges();
  void NoteMissingRanges();
  void RecordMissingRanges(bool data_on_disk);
  bool GiveNextRange(THttpWorker& worker);
  void PutBackRest(THttpWorker& worker);
  bool HandleFailure(THttpWorker& worker);
  bool RetryRange(THttpWorker& worker, bool fruitless);
  void Finish(int coding_bits);
  std::string FinishFile(int coding_bits);
  bool KeepForNextDownload(const std::string& tmp);

  void Fail(std::string text);
  void SetErrorText(std::string text);
  void RaiseError();
  void RaiseComplete();
  bool StateIs(TState state) const { return state_.load() == state; }
  int MinimumRangeCount() const;
  std::string NextAddress();
  uint32_t Elapsed() const { return clock_.Now() - start_tick_; }
  std::string PartialPath() const;
  std::string WriteFailureText() const;

  const TickClock& clock_;
  std::string url_;
  std::string folder_;
  int64_t expected_size_ = 0;
  uint32_t start_tick_ = 0;
  std::vector<std::string> addresses_;
  size_t address_cursor_ = 0;
  TConnectionPool* connections_ = nullptr;
  bool skip_probe_ = false;
  DownloadCheck check_;

  // Set while probing, by the probing worker, before any other worker gets a request.
  std::unique_ptr<TDownLoadChunk> pool_;
  std::unique_ptr<TBGFileStream> writer_;

  mutable std::mutex names_mutex_;
  std::string file_name_;
  std::string last_modified_;
  mutable std::mutex error_mutex_;
  std::string error_text_;

  std::atomic<TState> state_{TState::kIdle};
  std::atomic<int> connection_count_;
  std::atomic<int64_t> file_size_{0};
  std::atomic<int64_t> received_bytes_{0};
  std::atomic<int64_t> written_bytes_{0};
  std::atomic<int32_t> idle_count_{0};
  std::atomic<int> fruitless_takes_{0};
  std::atomic<bool> single_transfer_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> reported_{false};
  std::atomic<bool> refused_{false};

  // Serialises failure handling, every change of the worker slots and of their assignments.
  std::mutex lock_;
  std::vector<std::unique_ptr<THttpWorker>> workers_;
  // Workers taken out of their slots whose final OnFail has not yet put their range back.
  std::vector<const THttpWorker*> retiring_;
  // Workers passing a block to the writer right now, with the end of that block: a range taken
  // over from one of them starts above it.
  std::vector<std::pair<const THttpWorker*, int64_t>> passing_;

  // Finish's: a stop kept the received file from its place; it stays for the next download.
  bool kept_for_next_ = false;
  // The writer thread's: what the record it is about to write lists as missing.
  std::vector<TDownloadRange> noted_missing_;
};

}  // namespace corvane
