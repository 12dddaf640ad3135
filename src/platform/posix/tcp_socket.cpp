/*
 * Wraps an IPv4 TCP socket whose calls may run on several threads while another thread closes it.
 * Every call enters through a Use, which under mutex_ copies the handle and counts itself in
 * users_. Close swaps the handle out, shuts the socket down to wake blocked calls, waits on idle_
 * until users_ is zero, and only then closes the descriptor. A call that finds the handle swapped
 * out after its system call reports wsa::kInterrupted. Results are 0 or a wsa code.
 */
#include "platform/tcp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

#include "platform/socket_layer.h"

namespace corvane {

// Holds the handle for the length of one system call, so that Close waits for the call to leave
// before it closes the handle.
class TcpSocket::Use {
public:
  explicit Use(TcpSocket& socket) : socket_(socket) {
    const std::lock_guard lock(socket_.mutex_);
    handle_ = socket_.socket_;
    // A socket already closed is not counted, and Valid then reports false.
    if (handle_ != SocketHandle::kNone) ++socket_.users_;
  }
  ~Use() {
    if (handle_ == SocketHandle::kNone) return;
    const std::lock_guard lock(socket_.mutex_);
    // The last user leaving wakes a Close that waits for users_ to reach zero.
    if (--socket_.users_ == 0) socket_.idle_.notify_all();
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

  bool Valid() const { return handle_ != SocketHandle::kNone; }
  int Fd() const { return static_cast<int>(handle_); }
  // True when the socket was closed while this call was using it.
  bool Interrupted() const {
    const std::lock_guard lock(socket_.mutex_);
    // Close sets socket_ to kNone before it waits, so a call still inside sees a different value
    // here.
    return socket_.socket_ != handle_;
  }

private:
  TcpSocket& socket_;
  SocketHandle::Native handle_ = SocketHandle::kNone;
};

namespace {

int ResultCode(int result) { return result < 0 ? LastSocketError() : 0; }

}  // namespace

bool TcpSocket::IsOpen() const {
  const std::lock_guard lock(mutex_);
  return socket_ != SocketHandle::kNone;
}

int TcpSocket::Open() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return LastSocketError();
  const std::lock_guard lock(mutex_);
  socket_ = static_cast<SocketHandle::Native>(fd);
  return 0;
}

int TcpSocket::Close() {
  std::unique_lock lock(mutex_);
  // Swapped under the lock so no new Use picks up the handle; a second Close finds kNone and
  // returns 0.
  const SocketHandle::Native handle = std::exchange(socket_, SocketHandle::kNone);
  if (handle == SocketHandle::kNone) return 0;
  // shutdown makes blocked recv, send and poll calls on this socket return, so the wait below
  // ends; its error is the result even though the handle is closed anyway.
  const int result = ResultCode(::shutdown(static_cast<int>(handle), SHUT_RDWR));
  idle_.wait(lock, [this] { return users_ == 0; });
  // Closed only after the last user left, so the descriptor number cannot be reused under a
  // running call.
  SocketHandle::CloseNative(handle);
  return result;
}

int TcpSocket::SetNonBlocking(bool non_blocking) {
  Use use(*this);
  if (!use.Valid()) return wsa::kNotSocket;
  const int flags = ::fcntl(use.Fd(), F_GETFL);
  if (flags < 0) return LastSocketError();
  const int wanted = non_blocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return ResultCode(::fcntl(use.Fd(), F_SETFL, wanted));
}

int TcpSocket::SetTransferTimeouts(uint32_t timeout_ms) {
  Use use(*this);
  if (!use.Valid()) return wsa::kNotSocket;
  timeval value{};
  value.tv_sec = static_cast<time_t>(timeout_ms / 1000);
  // 2500 ms gives 2 s and 500000 µs; 0 means no timeout.
  value.tv_usec = static_cast<suseconds_t>((timeout_ms % 1000) * 1000);
  if (::setsockopt(use.Fd(), SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value) != 0) return LastSocketError();
  // The receive timeout is set only when the send timeout was.
  return ResultCode(::setsockopt(use.Fd(), SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value));
}

int TcpSocket::StartConnect(const Ipv4Endpoint& peer) {
  Use use(*this);
  if (!use.Valid()) return wsa::kNotSocket;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(peer.address);
  address.sin_port = htons(peer.port);
  // On a non-blocking socket this gives wsa::kInProgress; WaitWritable and then ConnectionError
  // tell how the connect ended.
  return ResultCode(::connect(use.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address));
}

int TcpSocket::ConnectionError() {
  Use use(*this);
  if (!use.Valid()) return wsa::kNotSocket;
  int error = 0;
  socklen_t length = sizeof error;
  // SO_ERROR yields the pending errno value and clears it.
  if (::getsockopt(use.Fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) return LastSocketError();
  if (use.Interrupted()) return wsa::kInterrupted;
  return error == 0 ? 0 : SocketErrorFromErrno(error);
}

int TcpSocket::WaitReadable(uint32_t timeout_ms) { return Wait(false, timeout_ms); }

int TcpSocket::WaitWritable(uint32_t timeout_ms) { return Wait(true, timeout_ms); }

int TcpSocket::Wait(bool writable, uint32_t timeout_ms) {
  Use use(*this);
  if (!use.Valid()) return wsa::kNotSocket;
  const PollDeadline deadline(timeout_ms);
  for (;;) {
    pollfd watched{use.Fd(), static_cast<short>(writable ? POLLOUT : POLLIN), 0};
    const int ready = ::poll(&watched, 1, deadline.PollTimeout());
    // Kept before Interrupted takes the mutex, which may change errno.
    const int error_number = errno;
    if (use.Interrupted()) return wsa::kInterrupted;
    // POLLERR or POLLHUP also counts as ready; the next call reports the error.
    if (ready > 0) return (watched.revents & POLLNVAL) ? wsa::kNotSocket : 0;
    if (ready == 0) return wsa::kTimedOut;
    // EINTR polls again against the same deadline.
    if (error_number != EINTR) return SocketErrorFromErrno(error_number);
  }
}

int TcpSocket::Send(const void* bytes, size_t length, size_t& sent) {
  sent = 0;
  Use use(*this);
  if (!use.Valid()) return wsa::kNotSocket;
  const ssize_t result = ::send(use.Fd(), bytes, length, MSG_NOSIGNAL);
  const int code = result < 0 ? LastSocketError() : 0;
  // A call cut short by Close reports kInterrupted with nothing counted, whatever the system call
  // returned.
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
  // MSG_DONTWAIT makes ReceiveArrived take only what has arrived, giving wsa::kWouldBlock when
  // nothing has, even on a blocking socket.
  const ssize_t result = ::recv(use.Fd(), destination, size, arrived_only ? MSG_DONTWAIT : 0);
  const int code = result < 0 ? LastSocketError() : 0;
  if (use.Interrupted()) return wsa::kInterrupted;
  // 0 bytes with code 0 means the peer closed its side.
  if (code == 0) received = static_cast<size_t>(result);
  return code;
}

}  // namespace corvane
