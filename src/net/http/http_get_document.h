#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "net/http/block_socket.h"
#include "net/http/http_header.h"
#include "platform/clock.h"

namespace corvane {

// Raised when a compressed HTTP body is damaged or cut short.
class EInflateError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Fetches one small document (a manifest, a release description) into memory with a GET,
// following redirects, and hands back the decoded body. Get runs in the caller's thread; the
// object's own thread is a watchdog that cuts off a connection attempt that hangs.
//
// Another thread may call Abort, or destroy the object: either closes the connection so that a
// running Get returns promptly, and destruction waits for that Get to return.
class THttpGetDocument {
public:
  // A connection attempt that has not completed after this long is cut off.
  static constexpr uint32_t kConnectWatchMs = 8000;
  static constexpr uint32_t kWatchdogPeriodMs = 100;
  static constexpr int kConnectTimeoutMs = 10000;
  // Redirects followed in one Get; one more fails it.
  static constexpr int kMaxRedirects = 5;
  // The largest document held in memory, compressed or inflated.
  static constexpr size_t kDefaultDocumentLimit = 64 * 1024 * 1024;

  explicit THttpGetDocument(size_t document_limit = kDefaultDocumentLimit,
                            const TickClock& clock = SystemTickClock());
  ~THttpGetDocument();
  THttpGetDocument(const THttpGetDocument&) = delete;
  THttpGetDocument& operator=(const THttpGetDocument&) = delete;

  // Fetches url (backslashes read as "/"), connecting to address instead of the URL's host when
  // address is not empty. True when Document holds the whole body, inflated when it came
  // compressed. Raises EInflateError when a compressed body is damaged.
  bool Get(std::string_view url, std::string_view address);
  // Ends a running Get (and every later one) as failed, from any thread.
  void Abort();

  const std::string& Document() const { return document_; }
  // The document itself, leaving this fetch without it.
  std::string TakeDocument() { return std::move(document_); }
  // The status line and header lines of an unexpected final response (any status but 200 and
  // 206, a head cut short, a redirect too many) or the "Content-Range" fault; empty otherwise.
  const std::string& ErrorText() const { return error_text_; }
  // The total from "Content-Range" of the final response; 0 when it had none.
  int64_t InstanceLength() const { return instance_length_; }
  // Why the last Get failed, in words for a log; empty after a success.
  const std::string& FailureReason() const { return failure_reason_; }

private:
  enum class Judgement { kTakeBody, kRedirect, kFailed };

  bool Fetch(std::string_view url, std::string_view address);
  bool Exchange(std::string_view address);
  bool Attempt(const std::string& target);
  bool SendRequest();
  Judgement JudgeResponse();
  void FollowRedirect();
  bool ReadBody();
  bool Decode();
  bool Fail(std::string reason);
  void WatchConnections();
  bool WatchdogShouldClose(uint32_t started) const;

  const size_t document_limit_;
  const TickClock& clock_;
  TBlockSocket socket_;
  THttpHeader request_;
  THttpHeader response_;
  std::string document_;
  int64_t instance_length_ = 0;
  std::string error_text_;
  std::string failure_reason_;
  // 0 while nothing is watched; else the tick at which the current connection attempt began.
  std::atomic<uint32_t> watchdog_tick_{0};
  std::atomic<bool> aborted_{false};
  // Held by Get for its whole run, so that destruction can wait for it.
  std::mutex get_running_;
  std::mutex watchdog_mutex_;
  std::condition_variable watchdog_wake_;
  bool watchdog_stop_ = false;
  std::thread watchdog_;  // last: it uses everything above
};

}  // namespace corvane
