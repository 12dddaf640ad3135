#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/tcp_socket.h"

namespace corvane {

// The TCP client connection under every HTTP exchange. Every wait is bounded, nothing is raised:
// each call reports success in its result and leaves the last error code (Winsock numbering) and
// its text in the object.
//
// One thread owns an object; another thread may only call Close, which makes a wait or receive
// that the owner is blocked in return at once with a recorded error.
class TBlockSocket {
public:
  static constexpr int kBufferSize = 9216;
  // The system's send and receive time-outs, and the wait of each receive for data.
  static constexpr int kTransferTimeoutMs = 6000;
  // How long a send that would block waits, once, before it is tried again.
  static constexpr int kSendRetryWaitMs = 5000;
  // A send hands the system at most this many bytes; callers compare the count with the length.
  static constexpr size_t kMaxSendLength = 65535;

  // Starts the socket layer on first use; raises ESocketLayerError when that fails.
  TBlockSocket();
  ~TBlockSocket();
  TBlockSocket(const TBlockSocket&) = delete;
  TBlockSocket& operator=(const TBlockSocket&) = delete;

  // host: a dotted IPv4 address or a name for the system resolver. timeout_ms -1: no limit.
  bool Connect(const std::string& host, int port, int timeout_ms);
  // True unless the shutdown of an open socket failed. Leaves LastError alone, so that a
  // supervising thread may call it while the owner runs.
  bool Close();

  // Count sent, 0 when not connected, -1 on error. At most kMaxSendLength bytes go out.
  int SendBuffer(const void* bytes, size_t length);
  int SendText(std::string_view text);
  // Count received; 0 when not connected, on a time-out or when the peer has closed; -1 on error.
  int ReceiveSome(void* destination, int size);
  // Up to wanted bytes (0, negative or above kBufferSize: kBufferSize) as a view into the
  // receive buffer, valid until the next read call. Fewer when no more arrived in time.
  int ReadBytes(int wanted, std::string_view& view);
  // The next line without its terminator (CR LF, LF CR, or a lone CR or LF). False when the peer
  // closes or a receive fails before a terminator, or a line fills the whole buffer.
  bool ReadLine(std::string& line);
  // ms -1: no limit. A time-out records wsa::kTimedOut.
  bool WaitReadable(int ms);
  bool WaitWritable(int ms);

  int LastError() const { return last_error_; }
  const std::string& LastErrorText() const { return last_error_text_; }
  // "dotted address:port" of the last connection attempt.
  const std::string& PeerText() const { return peer_text_; }
  bool Connected() const { return connected_.load(std::memory_order_acquire); }

  // Bytes received but not yet read.
  int BufferedCount() const { return buffered_; }
  // For a connection kept between requests: still connected, nothing left unread and nothing
  // arrived since, not even the peer's close. Never waits.
  bool StillOpen();

  // How long each receive waits for data; tests shorten it.
  void SetReceiveWait(int ms) { receive_wait_ms_ = ms; }

private:
  void Record(int code);
  bool Recorded(int code);
  bool OpenAndConnect(const std::string& host, uint16_t port, int timeout_ms);
  bool ResolvePeer(const std::string& host, uint16_t port, Ipv4Endpoint& peer);
  bool ReceiveMore();
  void MoveUnreadToFront();
  void Consume(int count);
  int FindLineEnd(int from) const;
  void TakeLine(int length, std::string& line);

  TcpSocket socket_;
  int last_error_ = 0;
  std::string last_error_text_;
  std::string peer_text_;
  std::atomic<bool> connected_{false};
  std::unique_ptr<char[]> buffer_;
  int read_offset_ = 0;
  int buffered_ = 0;
  int receive_wait_ms_ = kTransferTimeoutMs;
};

}  // namespace corvane
