#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "net/http/block_socket.h"
#include "net/http/connection_pool.h"
#include "net/http/download_chunk.h"
#include "net/http/http_header.h"
#include "net/http/thread_park.h"
#include "platform/clock.h"

namespace corvane {

class THttpWorker;

// What a worker reports to the downloader that owns it. Every call runs on the worker's thread.
class HttpWorkerEvents {
public:
  enum class Judgement { kFail, kReadBody, kSendAgain };
  enum class DataVerdict {
    kTaken,        // read on
    kRangeFilled,  // the worker's range is complete with these bytes: the body ends here
    kRefused,      // the transfer fails
  };

  // Judges a response head.
  virtual Judgement OnResponse(THttpWorker& worker) = 0;
  // Body data for the file offset: the first count bytes of the worker's transfer buffer, which
  // the handler may take over by putting another buffer of the same size in its place.
  virtual DataVerdict OnData(THttpWorker& worker, size_t count, int64_t offset) = 0;
  // The body was received completely.
  virtual void OnDone(THttpWorker& worker) = 0;
  // The request failed, or the thread is ending.
  virtual void OnFail(THttpWorker& worker) = 0;

protected:
  ~HttpWorkerEvents() = default;
};

// One connection slot of a download: a (kept) thread with its own socket, request and response, and a
// 1 MiB transfer buffer, which sleeps until it is handed a request. Destruction closes the
// connection, ends the thread and waits for it; the thread's last act is a final OnFail.
//
// Given a connection pool, a worker takes a kept connection to its server before it opens a new
// one, and puts its connection back there when a response ended cleanly and both sides allow
// another request on it.
class THttpWorker {
public:
  static constexpr int kAttempts = 5;
  static constexpr int kConnectTimeoutMs = 10000;
  static constexpr size_t kTransferBufferSize = 1048576;
  // A worker whose last activity lies further back than this is stale.
  static constexpr uint32_t kStaleAfterMs = 10000;

  // connections: where connections are kept between requests; none: each request its own.
  THttpWorker(int slot, std::string address, HttpWorkerEvents& events, const TickClock& clock,
              TConnectionPool* connections = nullptr);
  ~THttpWorker();
  THttpWorker(const THttpWorker&) = delete;
  THttpWorker& operator=(const THttpWorker&) = delete;

  // Gives the worker a new request and wakes it. range: the pool's range that the request fetches
  // (none for the first request of a download); the downloader calls this under its lock.
  void StartRequest(std::unique_ptr<THttpHeader> request, std::optional<TDownloadRange> range);

  int Slot() const { return slot_; }
  // The members below belong to the worker's thread: the events use them there.
  THttpHeader& Request() { return *request_; }
  THttpHeader& Response() { return response_; }
  const std::string& PeerText() const { return peer_text_; }
  std::unique_ptr<char[]>& TransferBuffer() { return buffer_; }
  const std::string& Address() const { return address_; }
  // From now on the worker connects to the host of each request's URL. The worker's thread only.
  void ForgetAddress() { address_.clear(); }
  // The pool's range this worker fetches and the offset up to which the writer has accepted it.
  // The downloader keeps both under its lock: a resume record is made from them on another thread.
  struct Assignment {
    TDownloadRange range;
    int64_t delivered = 0;
  };
  std::optional<Assignment>& Assigned() { return assigned_; }
  const std::optional<Assignment>& Assigned() const { return assigned_; }
  // Why the last request failed, in words for an error text. A judgement of OnResponse may note
  // its own reason, which the worker then keeps.
  const std::string& FailureText() const { return failure_text_; }
  void NoteFailure(std::string text) { failure_text_ = std::move(text); }

  bool Terminated() const { return terminated_.load(std::memory_order_acquire); }
  // Any thread: no activity for more than kStaleAfterMs, or a broken response head.
  bool IsStale(uint32_t now) const;
  // The worker waits without a request; nobody needs to watch it.
  void StopWatching() { last_activity_.store(0, std::memory_order_release); }

private:
  class WatchedInput;

  void Run();
  void Serve();
  bool Exchange();
  bool Connect(const std::string& target, bool may_reuse, bool& kept);
  void ReplaceSocket(std::unique_ptr<TBlockSocket> socket);
  bool ConnectionReusable() const;
  void KeepConnection();
  bool SendRequest();
  bool ReadBody();
  bool HandOn();
  bool Fail(std::string text);
  void Touch();

  const int slot_;
  HttpWorkerEvents& events_;
  const TickClock& clock_;
  std::string address_;
  TConnectionPool* const connections_;
  // Replaced only by the worker's thread, under socket_mutex_, so that the destructor closes the
  // one in use.
  std::mutex socket_mutex_;
  std::unique_ptr<TBlockSocket> socket_;
  std::string connected_target_;  // what socket_ was connected to
  std::string peer_text_;
  std::unique_ptr<THttpHeader> request_;
  THttpHeader response_;
  std::optional<Assignment> assigned_;
  bool range_filled_ = false;
  std::unique_ptr<char[]> buffer_;
  size_t fill_ = 0;
  std::string failure_text_;

  // 0: not watched.
  std::atomic<uint32_t> last_activity_{0};
  std::atomic<bool> broken_head_{false};
  std::atomic<bool> terminated_{false};

  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
  ParkedThread thread_;  // last: it uses everything above
};

}  // namespace corvane
