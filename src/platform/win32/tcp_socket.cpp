/*
 * Wraps an IPv4 TCP socket whose handle may be closed by one thread while another thread is inside
 * a system call on it. Every operation takes a Use, which copies the handle and counts itself as a
 * user under the mutex. Close swaps the handle out, shuts the connection down, and keeps
 * cancelling pending I/O until the user count reaches zero, then closes the handle. After each
 * call the Use checks whether the handle changed, and if so wsa::kInterrupted is reported instead
 * of the call's own result. Results are Winsock error codes, with 0 for success.
 */
#include "platform/tcp_socket.h"

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <chrono>

#include "platform/poll_deadline.h"
#include "platform/socket_layer.h"

namespace corvane {

// Holds the handle for the length of one system call, so that Close waits for the call to leave
// before it closes the handle.
class TcpSocket::Use {
public:
  explicit Use(TcpSocket& socket) : socket_(socket) {
    const std::lock_guard lock(socket_.mutex_);
    handle_ = socket_.socket_;
    // A closed socket is not counted, and the destructor then skips the release.
    if (handle_ != SocketHandle::kNone) ++socket_.users_;
  }
  ~Use() {
    if (handle_ == SocketHandle::kNone) return;
    const std::lock_guard lock(socket_.mutex_);
    // The last user to leave wakes Close, which is waiting on idle_.
    if (--socket_.users_ == 0) socket_.idle_.notify_all();
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

  bool Valid() const { return handle_ != SocketHandle::kNone; }
  SOCKET Socket() const { return static_cast<SOCKET>(handle_); }
  // True when the socket was closed while this call was using it.
  bool Interrupted() const {
    const std::lock_guard lock(socket_.mutex_);
    return socket_.socket_ != handle_;
  }

private:
  TcpSocket& socket_;
  SocketHandle::Native handle_ = SocketHandle::kNone;
};

namespace {

// Maps a Winsock return value to 0, or to the thread's last socket error.
int ResultCode(int result) { return result == SOCKET_ERROR ? LastSocketError() : 0; }

}  // namespace

bool TcpSocket::IsOpen() const {
  const std::lock_guard lock(mutex_);
  return socket_ != SocketHandle::kNone;
}

int TcpSocket::Open() {
  try {
    StartSocketLayer();
  } catch (const ESocketLayerError&) {
    // A socket layer that cannot start is reported as a network-down code rather than thrown.
    return wsa::kNetworkDown;
  }
  const SOCKET handle = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (handle == INVALID_SOCKET) return LastSocketError();
  const std::lock_guard lock(mutex_);
  socket_ = static_cast<SocketHandle::Native>(handle);
  return 0;
}

int TcpSocket::Close() {
  std::unique_lock lock(mutex_);
  // Taking the handle out first makes every later Use see kNone, so no new call can start on it.
  const SocketHandle::Native handle = std::exchange(socket_, SocketHandle::kNone);
  // Closing twice is harmless and returns 0.
  if (handle == SocketHandle::kNone) return 0;
  const int result = ResultCode(::shutdown(static_cast<SOCKET>(handle), SD_BOTH));
  // A shutdown does not end a blocking call in another thread here; cancelling its I/O does,
  // and is repeated in case a call started just after.
  while (!idle_.wait_for(lock, std::chrono::milliseconds(20), [this] { return users_ == 0; })) {
    ::CancelIoEx(reinterpret_cast<HANDLE>(handle), nullptr);
  }
  // Closed only after every user has left. The shutdown's result, not the close's, is what the
  // caller gets.
  SocketHandle::CloseNative(handle);
  return result;
}

int TcpSocket::SetNonBlocking(bool non_blocking) {
  Use use(*this);
  if (!use.Valid()) return wsa::kNotSocket;
  u_long value = non_blocking ? 1 : 0;
  return ResultCode(::ioctlsocket(use.Socket(), FIONBIO, &value));
}

int TcpSocket::SetTransferTimeouts(uint32_t timeout_ms) {
  Use use(*this);
  if (!use.Valid()) return wsa::kNotSocket;
  // One millisecond value serves both directions. The send timeout is set first, and a failure
  // there stops before the receive timeout is set.
  const DWORD value = timeout_ms;
  const char* bytes = reinterpret_cast<const char*>(&value);
  if (::setsockopt(use.Socket(), SOL_SOCKET, SO_SNDTIMEO, bytes, sizeof value) != 0) return LastSocketError();
  return ResultCode(::setsockopt(use.Socket(), SOL_SOCKET, SO_RCVTIMEO, bytes, sizeof value));
}

int TcpSocket::StartConnect(const Ipv4Endpoint& peer) {
  Use use(*this);
  if (!use.Valid()) return wsa::kNotSocket;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Ipv4Endpoint keeps address and port in host order; they are turned into network order here.
  address.sin_addr.s_addr = htonl(peer.address);
  address.sin_port = htons(peer.port);
  // On a non-blocking socket this usually returns the would-block code; ConnectionError then tells
  // how the attempt ended.
  return ResultCode(::connect(use.Socket(), reinterpret_cast<const sockaddr*>(&address), sizeof address));
}

int TcpSocket::ConnectionError() {
  Use use(*this);
  if (!use.Valid()) return wsa::kNotSocket;
  int error = 0;
  int length = sizeof error;
  if (::getsockopt(use.Socket(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) {
    return LastSocketError();
  }
  // Interruption is checked after the query, so a socket closed in the meantime yields
  // kInterrupted rather than the queried error.
  if (use.Interrupted()) return wsa::kInterrupted;
  return error;
}

int TcpSocket::WaitReadable(uint32_t timeout_ms) { return Wait(false, timeout_ms); }

int TcpSocket::WaitWritable(uint32_t timeout_ms) { return Wait(true, timeout_ms); }

int TcpSocket::Wait(bool writable, uint32_t timeout_ms) {
  Use use(*this);
  if (!use.Valid()) return wsa::kNotSocket;
  // The deadline converts the caller's timeout into the poll's timeout argument.
  const PollDeadline deadline(timeout_ms);
  WSAPOLLFD watched{use.Socket(), static_cast<SHORT>(writable ? POLLWRNORM : POLLRDNORM), 0};
  const int ready = ::WSAPoll(&watched, 1, deadline.PollTimeout());
  const int code = ready == SOCKET_ERROR ? LastSocketError() : 0;
  if (use.Interrupted()) return wsa::kInterrupted;
  // POLLNVAL in revents means the handle is no longer a socket, so it is reported as
  // wsa::kNotSocket.
  if (ready > 0) return (watched.revents & POLLNVAL) ? wsa::kNotSocket : 0;
  if (ready == 0) return wsa::kTimedOut;
  return code;
}

int TcpSocket::Send(const void* bytes, size_t length, size_t& sent) {
  sent = 0;
  Use use(*this);
  if (!use.Valid()) return wsa::kNotSocket;
  // Sends at most 2^30 bytes per call, which fits an int. sent tells the caller how much went, and
  // the caller must send the rest again.
  const int piece = static_cast<int>(std::min<size_t>(length, 1u << 30));
  const int result = ::send(use.Socket(), static_cast<const char*>(bytes), piece, 0);
  const int code = result == SOCKET_ERROR ? LastSocketError() : 0;
  if (use.Interrupted()) return wsa::kInterrupted;
  if (code == 0) sent = static_cast<size_t>(result);
  return code;
}

int TcpSocket::Receive(void* destination, size_t size, size_t& received) {
  return ReceiveSome(destination, size, false, received);
}

int TcpSocket::ReceiveArrived(void* destination, size_t size, size_t& received) {
  return ReceiveSome(destination, size, true, received);
}

int TcpSocket::ReceiveSome(void* destination, size_t size, bool arrived_only, size_t& received) {
  received = 0;
  Use use(*this);
  if (!use.Valid()) return wsa::kNotSocket;
  // Winsock has no per-call "do not block": a receive is made only once something (data, the
  // peer's close or an error) is there to take.
  if (arrived_only) {
    WSAPOLLFD watched{use.Socket(), POLLRDNORM, 0};
    const int ready = ::WSAPoll(&watched, 1, 0);
    if (ready == SOCKET_ERROR) return LastSocketError();
    // Nothing is there yet, so would-block is reported without calling recv.
    if (ready == 0) return wsa::kWouldBlock;
  }
  // Capped at 2^30 bytes to fit recv's int length.
  const int piece = static_cast<int>(std::min<size_t>(size, 1u << 30));
  const int result = ::recv(use.Socket(), static_cast<char*>(destination), piece, 0);
  const int code = result == SOCKET_ERROR ? LastSocketError() : 0;
  if (use.Interrupted()) return wsa::kInterrupted;
  // A success with zero bytes means the peer has closed its side.
  if (code == 0) received = static_cast<size_t>(result);
  return code;
}

}  // namespace corvane
