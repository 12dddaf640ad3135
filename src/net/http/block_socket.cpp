#include "net/http/block_socket.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "platform/host_lookup.h"
#include "platform/socket_layer.h"

namespace corvane {
namespace {

// Of a host's addresses, connections spread over the first ones the resolver lists.
constexpr size_t kAddressChoices = 21;

void StartSocketLayerOnce() {
  [[maybe_unused]] static const bool started = (StartSocketLayer(), true);
}

uint32_t WaitLimit(int ms) { return ms < 0 ? kWaitForever : static_cast<uint32_t>(ms); }

size_t RandomIndex(size_t count) {
  // Most hosts have one address: no generator to seed on each connection's thread.
  if (count <= 1) return 0;
  thread_local std::mt19937 generator{std::random_device{}()};
  return std::uniform_int_distribution<size_t>(0, count - 1)(generator);
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

TBlockSocket::TBlockSocket() : buffer_(std::make_unique<char[]>(kBufferSize)) { StartSocketLayerOnce(); }

TBlockSocket::~TBlockSocket() { Close(); }

void TBlockSocket::Record(int code) {
  last_error_ = code;
  if (code == 0 || code == wsa::kWouldBlock || code == wsa::kInProgress) {
    last_error_text_.clear();
  } else {
    last_error_text_ = std::to_string(code) + ":" + SocketErrorMessage(code);
  }
}

bool TBlockSocket::Recorded(int code) {
  Record(code);
  return code == 0;
}

bool TBlockSocket::Connect(const std::string& host, int port, int timeout_ms) {
  buffered_ = 0;
  read_offset_ = 0;
  if (host.empty() || port <= 0 || port > 65535) {
    Record(wsa::kInvalidArgument);
    return false;
  }
  // However the previous connection ended, its handle is gone after this; a failed shutdown of a
  // connection the peer has reset must not cost the next one.
  Close();
  if (OpenAndConnect(host, static_cast<uint16_t>(port), timeout_ms)) {
    connected_.store(true, std::memory_order_release);
    return true;
  }
  socket_.Close();
  return false;
}

bool TBlockSocket::OpenAndConnect(const std::string& host, uint16_t port, int timeout_ms) {
  if (!Recorded(socket_.Open())) return false;
  Ipv4Endpoint peer;
  if (!ResolvePeer(host, port, peer)) return false;
  Record(socket_.SetNonBlocking(true));
  Record(socket_.SetTransferTimeouts(kTransferTimeoutMs));
  const int started = socket_.StartConnect(peer);
  Record(started);
  if (started != 0 && started != wsa::kWouldBlock && started != wsa::kInProgress) return false;
  if (!WaitWritable(timeout_ms)) return false;
  // A refused attempt also makes the socket writable; only its outcome tells.
  if (!Recorded(socket_.ConnectionError())) return false;
  Record(socket_.SetNonBlocking(false));
  return true;
}

bool TBlockSocket::ResolvePeer(const std::string& host, uint16_t port, Ipv4Endpoint& peer) {
  const std::vector<uint32_t> addresses = LookUpIpv4Addresses(host);
  if (addresses.empty()) {
    Record(wsa::kHostNotFound);
    return false;
  }
  peer.address = addresses[RandomIndex(std::min(addresses.size(), kAddressChoices))];
  peer.port = port;
  peer_text_ = DottedIpv4Text(peer.address) + ":" + std::to_string(port);
  return true;
}

bool TBlockSocket::Close() {
  connected_.store(false, std::memory_order_release);
  return socket_.Close() == 0;
}

bool TBlockSocket::StillOpen() {
  if (!Connected() || buffered_ != 0) return false;
  if (socket_.WaitReadable(0) != wsa::kTimedOut) return false;
  Record(0);
  return true;
}

bool TBlockSocket::WaitReadable(int ms) { return Recorded(socket_.WaitReadable(WaitLimit(ms))); }

bool TBlockSocket::WaitWritable(int ms) { return Recorded(socket_.WaitWritable(WaitLimit(ms))); }

int TBlockSocket::SendBuffer(const void* bytes, size_t length) {
  if (!Connected()) {
    Record(wsa::kNotConnected);
    return 0;
  }
  const size_t count = std::min(length, kMaxSendLength);
  size_t sent = 0;
  int code = socket_.Send(bytes, count, sent);
  if (code == wsa::kWouldBlock) {
    Record(code);
    if (!WaitWritable(kSendRetryWaitMs)) return -1;
    code = socket_.Send(bytes, count, sent);
  }
  return Recorded(code) ? static_cast<int>(sent) : -1;
}

int TBlockSocket::SendText(std::string_view text) { return SendBuffer(text.data(), text.size()); }

int TBlockSocket::ReceiveSome(void* destination, int size) {
  if (!Connected()) {
    Record(wsa::kNotConnected);
    return 0;
  }
  const auto length = static_cast<size_t>(std::max(size, 0));
  size_t received = 0;
  // Bytes that have already arrived need no readiness test: one system call instead of two.
  const int arrived = socket_.ReceiveArrived(destination, length, received);
  if (arrived != wsa::kWouldBlock) return Recorded(arrived) ? static_cast<int>(received) : -1;
  if (!WaitReadable(receive_wait_ms_)) return 0;
  if (!Recorded(socket_.Receive(destination, length, received))) return -1;
  return static_cast<int>(received);
}

void TBlockSocket::MoveUnreadToFront() {
  if (read_offset_ > 0) std::memmove(buffer_.get(), buffer_.get() + read_offset_, static_cast<size_t>(buffered_));
  read_offset_ = 0;
}

bool TBlockSocket::ReceiveMore() {
  if (buffered_ >= kBufferSize) return false;
  MoveUnreadToFront();
  const int received = ReceiveSome(buffer_.get() + buffered_, kBufferSize - buffered_);
  if (received <= 0) return false;
  buffered_ += received;
  return true;
}

void TBlockSocket::Consume(int count) {
  buffered_ -= count;
  read_offset_ = buffered_ == 0 ? 0 : read_offset_ + count;
}

int TBlockSocket::ReadBytes(int wanted, std::string_view& view) {
  if (wanted > kBufferSize || wanted <= 0) wanted = kBufferSize;
  if (buffered_ < wanted) ReceiveMore();
  const int count = std::min(wanted, buffered_);
  view = std::string_view(buffer_.get() + read_offset_, static_cast<size_t>(count));
  Consume(count);
  return count;
}

int TBlockSocket::FindLineEnd(int from) const {
  const char* unread = buffer_.get() + read_offset_;
  const char* found = std::find_if(unread + from, unread + buffered_, IsLineEnd);
  return found == unread + buffered_ ? -1 : static_cast<int>(found - unread);
}

void TBlockSocket::TakeLine(int length, std::string& line) {
  const char* unread = buffer_.get() + read_offset_;
  line.assign(unread, static_cast<size_t>(length));
  int terminator = 1;
  // CR LF (or LF CR) is one terminator; a lone CR or LF ends the line by itself and the byte after
  // it belongs to the next line.
  if (length + 1 < buffered_ && IsLineEnd(unread[length + 1]) && unread[length + 1] != unread[length]) {
    terminator = 2;
  }
  Consume(length + terminator);
}

bool TBlockSocket::ReadLine(std::string& line) {
  line.clear();
  int scanned = 0;
  for (;;) {
    const int end = FindLineEnd(scanned);
    if (end >= 0) {
      // A terminator that is the last byte buffered waits for its partner. When none comes, it
      // ends the line alone if the peer closed cleanly and the line and terminator fit the buffer.
      if (end + 1 == buffered_ && !ReceiveMore() && (buffered_ == kBufferSize || last_error_ != 0)) return false;
      TakeLine(end, line);
      return true;
    }
    scanned = buffered_;
    if (!ReceiveMore()) return false;
  }
}

}  // namespace corvane
