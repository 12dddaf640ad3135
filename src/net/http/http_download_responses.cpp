// How the downloader judges the response heads its workers receive.
#include "net/http/http_download.h"

#include "net/http/download_texts.h"

namespace corvane {

// "%s File (%s) Length Error: %d <> %d"
std::string THttpDownload::LengthErrorText(const std::string& peer, const std::string& path, int64_t announced, int64_t expected) {
  return peer + " File (" + path + ") Length Error: " + std::to_string(announced) + " <> " + std::to_string(expected);
}

HttpWorkerEvents::Judgement THttpDownload::OnResponse(THttpWorker& worker) {
  const TState state = state_.load();
  if (state == TState::kClosing || state == TState::kFailed) return Judgement::kFail;
  const int32_t code = worker.Response().StatusCode;
  if (code == 200) return JudgeWholeFile(worker);
  if (code == 206) return JudgePartial(worker);
  if (code == 301 || code == 302) return FollowRedirect(worker);
  if (code == 416) return JudgeRefusedRange(worker);
  if (code > 0) return JudgeUnexpected(worker);
  return Judgement::kFail;
}

HttpWorkerEvents::Judgement THttpDownload::JudgeWholeFile(THttpWorker& worker) {
  if (!StateIs(TState::kProbing)) {
    // A mirror that ignores "Range" sends the whole file; written at the range's offset it would
    // damage the file, so the range counts as failed.
    const std::string text = download_text::RangeIgnored(worker.PeerText(), worker.Request().Path, worker.Request().GetHeader("Range"));
    SetErrorText(text);
    worker.NoteFailure(text);
    return Judgement::kFail;
  }
  const THttpHeader& response = worker.Response();
  // Asked for without a probe: the announced length must be the expected one (a compressed body
  // has its own length; its inflated size is bounded by the expectation).
  if (skip_probe_ && expected_size_ > 0 && !response.IsChunked() && response.ContentCodingBits() == 0 &&
      response.ContentLength != expected_size_) {
    Fail(LengthErrorText(worker.PeerText(), worker.Request().Path, response.ContentLength, expected_size_));
    return Judgement::kFail;
  }
  // The whole file comes from its first byte, whatever range the request asked for.
  DropAssignment(worker);
  const bool begun = response.IsChunked() ? BeginChunkedFile(worker) : BeginFile(worker, true, false);
  if (!begun) return Judgement::kFail;
  connection_count_.store(1);
  single_transfer_.store(true);
  TState probing = TState::kProbing;
  state_.compare_exchange_strong(probing, TState::kTransferring);
  return Judgement::kReadBody;
}

HttpWorkerEvents::Judgement THttpDownload::JudgePartial(THttpWorker& worker) {
  THttpHeader& response = worker.Response();
  if (expected_size_ > 0 && response.InstanceLength != expected_size_) {
    Fail(LengthErrorText(worker.PeerText(), worker.Request().Path, response.InstanceLength, expected_size_));
    return Judgement::kFail;
  }
  TState probing = TState::kProbing;
  const bool was_probing = state_.compare_exchange_strong(probing, TState::kTransferring);
  if (!BeginFile(worker, was_probing, true)) return Judgement::kFail;
  // The probe's byte is not read; a first request that asked for a range of the pool reads it.
  if (was_probing && !worker.Assigned()) response.ContentLength = 0;
  return Judgement::kReadBody;
}

HttpWorkerEvents::Judgement THttpDownload::FollowRedirect(THttpWorker& worker) {
  THttpHeader& request = worker.Request();
  // The range goes along, written anew from its bounds: a header emptied after a refused probe is
  // not copied as text.
  const int64_t first = request.RangeStart;
  const int64_t last = request.RangeEnd;
  request.SetRequest("GET", worker.Response().GetHeader("Location"));
  request.SetRange(first, last);
  return SendAgainToHost(worker);
}

HttpWorkerEvents::Judgement THttpDownload::JudgeRefusedRange(THttpWorker& worker) {
  THttpHeader& request = worker.Request();
  if (!StateIs(TState::kProbing)) {
    const std::string text = worker.PeerText() + download_text::RangeRefused() + request.GetHeader("Range");
    SetErrorText(text);
    worker.NoteFailure(text);
    return Judgement::kSendAgain;
  }
  request.SetHeader("Range", "");
  SetErrorText(worker.PeerText() + download_text::NoResume());
  return SendAgainToHost(worker);
}

HttpWorkerEvents::Judgement THttpDownload::SendAgainToHost(THttpWorker& worker) {
  THttpHeader& request = worker.Request();
  const THttpHeader& response = worker.Response();
  const std::string cookie = response.GetHeader("Set-Cookie");
  if (!cookie.empty()) request.SetHeader("Cookie", cookie);
  const std::string etag = response.GetHeader("ETag");
  if (!etag.empty()) request.SetHeader("ETag", etag);
  request.SetHeader("Referer", response.Url);
  // This attempt and the worker's later requests go to the host of the request's URL.
  worker.ForgetAddress();
  return Judgement::kSendAgain;
}

HttpWorkerEvents::Judgement THttpDownload::JudgeUnexpected(THttpWorker& worker) {
  const THttpHeader& response = worker.Response();
  Fail(download_text::UnexpectedStatus(worker.PeerText(), response.StatusCode, response.StatusText, worker.Request().Path));
  worker.NoteFailure(ErrorText());
  return Judgement::kFail;
}

}  // namespace corvane
