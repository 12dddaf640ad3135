/*
 * Downloads one document with an HTTP GET into memory. Get clears the previous results and runs
 * Fetch, which chains Exchange (connect, send, read the head, follow redirects), ReadBody and
 * Decode, stopping at the first step that fails. A ConnectionEnd closes the socket on every exit
 * from Get, including a thrown EInflateError. A watchdog thread, started in the constructor, polls
 * watchdog_tick_ and closes the socket when a connect runs too long or Abort has been called.
 * Abort sets aborted_, which every later step checks, and get_running_ lets the destructor wait
 * for a running Get.
 */
#include "net/http/http_get_document.h"

#include <algorithm>
#include <chrono>

#include "base/zlib_stream.h"
#include "net/http/http_input.h"
#include "net/http/http_response_reader.h"
#include "base/text_helpers.h"

namespace corvane {
namespace {

// One request per connection: whatever way a Get ends, its connection goes with it.
class ConnectionEnd {
public:
  explicit ConnectionEnd(TBlockSocket& socket) : socket_(socket) {}
  // Closing here rather than at each return also covers the exception that Decode can throw.
  ~ConnectionEnd() { socket_.Close(); }
  ConnectionEnd(const ConnectionEnd&) = delete;
  ConnectionEnd& operator=(const ConnectionEnd&) = delete;

private:
  TBlockSocket& socket_;
};

// For example, code 404 with text "Not Found" gives "404 Not Found".
std::string StatusDescription(const THttpHeader& response) {
  return std::to_string(response.StatusCode) + " " + response.StatusText;
}

// The status line (when one was read) and the header lines of a response, as they arrived.
std::string ResponseHeadText(const THttpHeader& response) {
  // StatusCode stays 0 until a status line parses, so only header lines can be shown then.
  if (response.StatusCode == 0) return response.BuildText();
  return response.Version + " " + StatusDescription(response) + "\r\n" + response.BuildText();
}

}  // namespace

// The watchdog thread starts here; it is the last member, so everything it touches is already
// built.
THttpGetDocument::THttpGetDocument(size_t document_limit, const TickClock& clock)
    : document_limit_(document_limit), clock_(clock), watchdog_(&THttpGetDocument::WatchConnections, this) {}

THttpGetDocument::~THttpGetDocument() {
  // Aborting first makes a Get that is running elsewhere fail fast instead of running to
  // completion.
  Abort();
  // A Get running in another thread returns promptly now; its memory must stay until it has.
  { const std::lock_guard wait_for_get(get_running_); }
  {
    // The flag is set under the mutex so that the watchdog's wait predicate cannot miss it.
    const std::lock_guard lock(watchdog_mutex_);
    watchdog_stop_ = true;
  }
  watchdog_wake_.notify_all();
  watchdog_.join();
}

void THttpGetDocument::Abort() {
  // aborted_ stays set for good, so every later Get on this object fails with "aborted".
  aborted_.store(true, std::memory_order_release);
  socket_.Close();
}

bool THttpGetDocument::WatchdogShouldClose(uint32_t started) const {
  // 0 means no connect is in progress; Attempt stores 0 after Connect returns.
  if (started == 0) return false;
  // A connection attempt that began just before an Abort opened a socket that Abort missed.
  return aborted_.load(std::memory_order_acquire) || clock_.Now() - started > kConnectWatchMs;
}

void THttpGetDocument::WatchConnections() {
  std::unique_lock lock(watchdog_mutex_);
  // wait_for returns false on each timeout, about every kWatchdogPeriodMs, and true once
  // watchdog_stop_ is set. Because the tick is unsigned, the subtraction stays correct across a
  // wrap. Example: started at 1000 and now 9001 gives 8001 > 8000, so the socket closes.
  while (!watchdog_wake_.wait_for(lock, std::chrono::milliseconds(kWatchdogPeriodMs), [this] { return watchdog_stop_; })) {
    if (WatchdogShouldClose(watchdog_tick_.load(std::memory_order_acquire))) socket_.Close();
  }
}

bool THttpGetDocument::Get(std::string_view url, std::string_view address) {
  // Held until Get returns or throws; the destructor locks it to wait for that.
  const std::lock_guard running(get_running_);
  const ConnectionEnd connection_end(socket_);
  // Results are reset so that they describe only this Get.
  document_.clear();
  error_text_.clear();
  failure_reason_.clear();
  instance_length_ = 0;
  const bool fetched = Fetch(url, address);
  if (!fetched) {
    document_.clear();
    // Also frees the capacity that ReadBody may have reserved, up to the limit.
    document_.shrink_to_fit();
  }
  return fetched;
}

// Always returns false, so a step can write return Fail(...).
bool THttpGetDocument::Fail(std::string reason) {
  failure_reason_ = std::move(reason);
  return false;
}

bool THttpGetDocument::Fetch(std::string_view url, std::string_view address) {
  // A pair of backslashes is replaced first so that it becomes one "/" rather than two.
  request_.SetRequest("GET", ReplaceAll(ReplaceAll(url, "\\\\", "/"), "\\", "/"));
  // Short-circuit order: the body is read only after an accepted head, and decoded only after the
  // whole body is in.
  return Exchange(address) && ReadBody() && Decode();
}

bool THttpGetDocument::Exchange(std::string_view address) {
  if (request_.Port == 0) return Fail("not an http:// URL: " + request_.Url);
  std::string target = address.empty() ? request_.Host : std::string(address);
  // redirects counts redirects already followed. If the response is still a redirect when that
  // count reaches kMaxRedirects (the sixth redirect response), the Get fails.
  for (int redirects = 0;; ++redirects) {
    if (!Attempt(target)) return false;
    const Judgement judgement = JudgeResponse();
    if (judgement == Judgement::kFailed) return false;
    if (judgement == Judgement::kTakeBody) return true;
    if (redirects == kMaxRedirects) {
      error_text_ = ResponseHeadText(response_);
      return Fail("more than " + std::to_string(kMaxRedirects) + " redirects, the last one " +
                  StatusDescription(response_));
    }
    FollowRedirect();
    if (request_.Port == 0) return Fail("redirected to a URL that is not http://: " + request_.Url);
    // A redirect always goes to the new URL's host, never to the caller's address.
    target = request_.Host;
  }
}

bool THttpGetDocument::Attempt(const std::string& target) {
  // Copied before the head is read: RangeFault compares Content-Range with RangeStart, and Url is
  // later used as the Referer.
  response_.RangeStart = request_.RangeStart;
  response_.RangeEnd = request_.RangeEnd;
  response_.Url = request_.Url;
  if (aborted_.load(std::memory_order_acquire)) return Fail("aborted");
  // 0 means "not watched", so a tick that happens to be 0 is taken as 1.
  watchdog_tick_.store(std::max<uint32_t>(clock_.Now(), 1), std::memory_order_release);
  // The tick covers only Connect, so the watchdog never cuts off sending or reading.
  const bool connected = socket_.Connect(target, request_.Port, kConnectTimeoutMs);
  watchdog_tick_.store(0, std::memory_order_release);
  const std::string peer = target + ":" + std::to_string(request_.Port);
  if (!connected) return Fail("cannot connect to " + peer + ": " + socket_.LastErrorText());
  // Checked again because a Connect that began before Abort can still succeed after Abort's Close.
  if (aborted_.load(std::memory_order_acquire)) return Fail("aborted");
  if (!SendRequest()) return Fail("cannot send the request to " + peer + ": " + socket_.LastErrorText());
  BlockSocketInput input(socket_);
  const bool head_complete = ReadResponseHead(input, response_);
  // ReadResponseHead also returns false on a range fault, so the fault is tested first to report
  // it by name.
  if (!response_.RangeFault().empty()) {
    error_text_ = response_.RangeFault();
    return Fail("inconsistent response from " + peer + ": " + error_text_);
  }
  if (!head_complete) {
    // What arrived of the head is all there is to show of this response.
    error_text_ = ResponseHeadText(response_);
    return Fail("the response head from " + peer + " is cut short or too long: " + socket_.LastErrorText());
  }
  return true;
}

bool THttpGetDocument::SendRequest() {
  const std::string head = request_.BuildText();
  // The head is sent first, then Body; an empty Body (every GET here) sends nothing more.
  for (const std::string_view bytes : {std::string_view(head), std::string_view(request_.Body)}) {
    for (size_t sent = 0; sent < bytes.size();) {
      const std::string_view piece = bytes.substr(sent, TBlockSocket::kMaxSendLength);
      // A short or failed send of any piece fails the whole request.
      if (socket_.SendText(piece) != static_cast<int>(piece.size())) return false;
      sent += piece.size();
    }
  }
  return true;
}

THttpGetDocument::Judgement THttpGetDocument::JudgeResponse() {
  const int32_t code = response_.StatusCode;
  // Only the final 200 or 206 response sets InstanceLength.
  if (code == 200 || code == 206) {
    instance_length_ = response_.InstanceLength;
    return Judgement::kTakeBody;
  }
  // Only 301 and 302 are followed; any other status, other 3xx codes included, fails with the head
  // kept in ErrorText.
  if (code == 301 || code == 302) return Judgement::kRedirect;
  error_text_ = ResponseHeadText(response_);
  Fail("the server answered " + StatusDescription(response_));
  return Judgement::kFailed;
}

void THttpGetDocument::FollowRedirect() {
  // Read before SetRequest, which clears request_ and so drops any earlier Cookie or ETag.
  const std::string location = response_.GetHeader("Location");
  const std::string cookie = response_.GetHeader("Set-Cookie");
  const std::string etag = response_.GetHeader("ETag");
  request_.SetRequest("GET", location);
  if (!cookie.empty()) request_.SetHeader("Cookie", cookie);
  if (!etag.empty()) request_.SetHeader("ETag", etag);
  // response_.Url is the URL requested, or the Content-Location of the redirect when it carried
  // one.
  request_.SetHeader("Referer", response_.Url);
}

bool THttpGetDocument::ReadBody() {
  const std::string limit_text = std::to_string(document_limit_);
  // A chunked body announces no length, so only a plain Content-Length is checked up front; the
  // sink enforces the limit for both.
  if (!response_.IsChunked() && response_.ContentLength > static_cast<int64_t>(document_limit_)) {
    return Fail("the document of " + std::to_string(response_.ContentLength) + " bytes is larger than " +
                limit_text + " bytes");
  }
  // The announced length, within the limit, in one block: grown piece by piece, a manifest of a
  // few MiB would be copied many times over.
  if (!response_.IsChunked() && response_.ContentLength > 0) {
    document_.reserve(static_cast<size_t>(response_.ContentLength));
  }
  bool too_large = false;
  const auto keep = [this, &too_large](std::string_view piece) {
    // document_.size() never exceeds the limit, so the subtraction cannot wrap. Example: a limit
    // of 100 with 90 bytes held refuses a 16-byte piece.
    if (piece.size() > document_limit_ - document_.size()) {
      too_large = true;
      return false;
    }
    document_.append(piece);
    response_.Received += static_cast<int64_t>(piece.size());
    return true;
  };
  BlockSocketInput input(socket_);
  // A non-chunked response with Content-Length 0 succeeds with an empty document.
  if (ReadResponseBody(input, response_, keep, aborted_)) return true;
  // The sink's flag and aborted_ tell the failure causes apart; anything else is a short body.
  if (too_large) return Fail("the document is larger than " + limit_text + " bytes");
  if (aborted_.load(std::memory_order_acquire)) return Fail("aborted");
  return Fail("the body ended early after " + std::to_string(response_.Received) + " bytes: " +
              socket_.LastErrorText());
}

bool THttpGetDocument::Decode() {
  const int window_bits = response_.ContentCodingBits();
  // 0 means no known Content-Encoding, so the body stays as it arrived.
  if (window_bits == 0) return true;
  std::string inflated;
  const InflateResult result = InflateBody(document_, window_bits, document_limit_, inflated);
  // The compressed form goes whatever the outcome.
  document_ = std::move(inflated);
  switch (result) {
    case InflateResult::kDone:
      return true;
    case InflateResult::kTooLarge:
      return Fail("the document inflates to more than " + std::to_string(document_limit_) + " bytes");
    case InflateResult::kDamaged:
      // Set before throwing, so FailureReason matches the exception's text.
      failure_reason_ = "the compressed body (" + response_.GetHeader("Content-Encoding") + ") is damaged";
      throw EInflateError(failure_reason_);
  }
  return false;
}

}  // namespace corvane
