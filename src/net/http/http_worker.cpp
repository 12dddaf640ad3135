#include "net/http/http_worker.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <utility>

#include "net/http/download_texts.h"
#include "net/http/http_input.h"
#include "net/http/http_response_reader.h"
#include "platform/ini_document.h"

namespace corvane {

// The socket's reads, each announced as activity first, so that a transfer that keeps moving is
// never taken for a stalled one.
class THttpWorker::WatchedInput final : public HttpInput {
public:
  explicit WatchedInput(THttpWorker& worker) : worker_(worker), input_(*worker.socket_) {}

  bool ReadLine(std::string& line) override {
    worker_.Touch();
    return input_.ReadLine(line);
  }
  int ReadBytes(int wanted, std::string_view& view) override {
    worker_.Touch();
    return input_.ReadBytes(wanted, view);
  }

private:
  THttpWorker& worker_;
  BlockSocketInput input_;
};

THttpWorker::THttpWorker(int slot, std::string address, HttpWorkerEvents& events, const TickClock& clock,
                         TConnectionPool* connections)
    : slot_(slot),
      events_(events),
      clock_(clock),
      address_(std::move(address)),
      connections_(connections),
      socket_(std::make_unique<TBlockSocket>()),
      buffer_(std::make_unique_for_overwrite<char[]>(kTransferBufferSize)),
      thread_([this] { Run(); }) {}

THttpWorker::~THttpWorker() {
  terminated_.store(true, std::memory_order_release);
  {
    const std::lock_guard lock(mutex_);
    wake_.notify_all();
  }
  // A connection attempt that began just before may open its socket after one Close has passed.
  do {
    const std::lock_guard socket_lock(socket_mutex_);
    socket_->Close();
  } while (!thread_.JoinFor(std::chrono::milliseconds(20)));
}

void THttpWorker::StartRequest(std::unique_ptr<THttpHeader> request, std::optional<TDownloadRange> range) {
  const std::lock_guard lock(mutex_);
  request_ = std::move(request);
  assigned_.reset();
  if (range) assigned_ = Assignment{*range, range->First};
  response_.Clear();
  response_.RangeStart = request_->RangeStart;
  response_.RangeEnd = request_->RangeEnd;
  response_.Url = request_->Url;
  fill_ = 0;
  broken_head_.store(false, std::memory_order_release);
  Touch();
  woken_ = true;
  wake_.notify_all();
}

bool THttpWorker::IsStale(uint32_t now) const {
  if (broken_head_.load(std::memory_order_acquire)) return true;
  const uint32_t last = last_activity_.load(std::memory_order_acquire);
  // Signed, so that an activity stamped after now was read does not count as long ago.
  return last != 0 && static_cast<int32_t>(now - last) > static_cast<int32_t>(kStaleAfterMs);
}

void THttpWorker::Touch() {
  const uint32_t now = clock_.Now();
  last_activity_.store(now == 0 ? 1 : now, std::memory_order_release);
}

bool THttpWorker::Fail(std::string text) {
  failure_text_ = std::move(text);
  return false;
}

void THttpWorker::Run() {
  try {
    Serve();
  } catch (const std::exception& error) {
    failure_text_ = download_text::WorkerStopped(error.what());
  }
  terminated_.store(true, std::memory_order_release);
  try {
    events_.OnFail(*this);
  } catch (const std::exception& error) {
    failure_text_ = download_text::WorkerStopped(error.what());
  }
}

void THttpWorker::Serve() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return woken_ || Terminated(); });
      if (Terminated()) return;
      woken_ = false;
    }
    if (Exchange() && ReadBody()) {
      // Before OnDone: the next download may already want a connection to this server.
      KeepConnection();
      events_.OnDone(*this);
    } else if (!Terminated()) {
      events_.OnFail(*this);
    }
  }
}

bool THttpWorker::Exchange() {
  failure_text_.clear();
  if (request_->Port == 0) return Fail(download_text::NotHttpUrl(request_->Url));
  std::string target = address_.empty() ? request_->Host : address_;
  bool may_reuse = connections_ != nullptr;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (Terminated()) return false;
    Touch();
    bool kept = false;
    if (!Connect(target, may_reuse, kept)) {
      return Fail(download_text::CannotConnect(target, request_->Port, socket_->LastErrorText()));
    }
    // A close from the destructor may have come before the connection was made.
    if (Terminated()) return false;
    if (!SendRequest()) {
      Fail(download_text::CannotSend(PeerText(), socket_->LastErrorText()));
      // A kept connection the server has closed meanwhile costs no attempt: a new one follows.
      if (kept) {
        may_reuse = false;
        --attempt;
      }
      continue;
    }
    WatchedInput input(*this);
    if (!ReadResponseHead(input, response_)) {
      if (!response_.RangeFault().empty()) return Fail(PeerText() + ": " + response_.RangeFault());
      if (kept && response_.StatusCode == 0) {
        may_reuse = false;
        --attempt;
        continue;
      }
      broken_head_.store(true, std::memory_order_release);
      return Fail(download_text::BrokenHead(PeerText(), socket_->LastErrorText()));
    }
    switch (events_.OnResponse(*this)) {
      case HttpWorkerEvents::Judgement::kReadBody:
        return true;
      case HttpWorkerEvents::Judgement::kSendAgain:
        target = request_->Host;
        continue;
      case HttpWorkerEvents::Judgement::kFail:
        if (failure_text_.empty()) {
          Fail(download_text::RefusedAnswer(PeerText(), response_.StatusCode, response_.StatusText));
        }
        return false;
    }
  }
  if (failure_text_.empty()) Fail(download_text::NoUsableAnswer(PeerText(), kAttempts));
  return false;
}

// A kept connection to target when there is one and may_reuse allows it (kept tells), else a new
// one.
bool THttpWorker::Connect(const std::string& target, bool may_reuse, bool& kept) {
  kept = false;
  if (may_reuse) {
    if (std::unique_ptr<TBlockSocket> socket = connections_->Take(target, request_->Port)) {
      ReplaceSocket(std::move(socket));
      kept = true;
    }
  }
  if (!kept && !socket_->Connect(target, request_->Port, kConnectTimeoutMs)) return false;
  connected_target_ = target;
  peer_text_ = socket_->PeerText();
  return true;
}

void THttpWorker::ReplaceSocket(std::unique_ptr<TBlockSocket> socket) {
  std::unique_ptr<TBlockSocket> old;
  {
    const std::lock_guard lock(socket_mutex_);
    old = std::exchange(socket_, std::move(socket));
  }
}

// The response ended exactly where its announced length said and neither side asked to close:
// the connection stands at the start of the next response.
bool THttpWorker::ConnectionReusable() const {
  const auto asks_close = [](const THttpHeader& head) {
    std::string value = head.GetHeader("Connection");
    for (char& c : value) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return value.find("close") != std::string::npos;
  };
  if (asks_close(*request_) || asks_close(response_) || response_.Version != "HTTP/1.1") return false;
  if (response_.IsChunked() || !socket_->Connected() || socket_->BufferedCount() != 0) return false;
  // A probe whose byte was left unread has its length zeroed; only the announced one counts.
  const std::string announced(TrimBlanks(response_.GetHeader("Content-Length")));
  return !announced.empty() && announced == std::to_string(response_.ContentLength) &&
         response_.Received == response_.ContentLength;
}

void THttpWorker::KeepConnection() {
  if (connections_ == nullptr || !ConnectionReusable()) return;
  std::unique_ptr<TBlockSocket> done;
  {
    const std::lock_guard lock(socket_mutex_);
    done = std::exchange(socket_, std::make_unique<TBlockSocket>());
  }
  connections_->Give(connected_target_, request_->Port, std::move(done));
}

bool THttpWorker::SendRequest() {
  const std::string head = request_->BuildText();
  for (const std::string_view bytes : {std::string_view(head), std::string_view(request_->Body)}) {
    for (size_t sent = 0; sent < bytes.size();) {
      const std::string_view piece = bytes.substr(sent, TBlockSocket::kMaxSendLength);
      if (socket_->SendText(piece) != static_cast<int>(piece.size())) return false;
      sent += piece.size();
    }
  }
  return true;
}

bool THttpWorker::HandOn() {
  const size_t count = fill_;
  fill_ = 0;
  switch (events_.OnData(*this, count, response_.Position())) {
    case HttpWorkerEvents::DataVerdict::kTaken:
      response_.Received += static_cast<int64_t>(count);
      return true;
    case HttpWorkerEvents::DataVerdict::kRangeFilled:
      response_.Received += static_cast<int64_t>(count);
      range_filled_ = true;
      return false;
    case HttpWorkerEvents::DataVerdict::kRefused:
      if (failure_text_.empty()) Fail(download_text::DataRefused(PeerText()));
      return false;
  }
  return false;
}

bool THttpWorker::ReadBody() {
  const auto collect = [this](std::string_view piece) {
    if (fill_ + piece.size() > kTransferBufferSize && !HandOn()) return false;
    std::memcpy(buffer_.get() + fill_, piece.data(), piece.size());
    fill_ += piece.size();
    return true;
  };
  range_filled_ = false;
  WatchedInput input(*this);
  const bool complete = ReadResponseBody(input, response_, collect, terminated_);
  // A range whose tail another worker has taken over ends before its body does.
  if (range_filled_) {
    fill_ = 0;
    return true;
  }
  if (!complete && failure_text_.empty()) {
    Fail(download_text::BodyEndedEarly(PeerText(), response_.Position() + static_cast<int64_t>(fill_), socket_->LastErrorText()));
  }
  // What a broken chunk framing left in the buffer may not be data.
  const bool keep_rest = complete || !response_.IsChunked();
  if (fill_ > 0 && keep_rest && !HandOn()) return range_filled_;
  fill_ = 0;
  return complete;
}

}  // namespace corvane
