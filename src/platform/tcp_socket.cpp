/*
 * A POSIX TCP client socket that one thread drives while another may call Close at any moment.
 * Every operation builds a Use, which snapshots fd_ under mutex_ and counts itself in users_.
 * Close sets fd_ to -1, shuts the socket down so that blocked calls return, waits on idle_ until
 * users_ reaches 0, and only then closes the descriptor. After its system call, an operation asks
 * its Use whether fd_ changed and then reports wsa::kInterrupted instead of the system's result.
 */
#include "platform/tcp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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
  // Counts itself as a user only when the socket is open, so a Use built after Close leaves users_
  // alone and the operation returns kNotSocket.
  explicit Use(TcpSocket& socket) : socket_(socket) {
    const std::lock_guard lock(socket_.mutex_);
    fd_ = socket_.fd_;
    if (fd_ >= 0) ++socket_.users_;
  }
  // Only a Use that was counted gives its count back. The last one to leave wakes a Close that is
  // waiting.
  ~Use() {
    if (fd_ < 0) return;
    const std::lock_guard lock(socket_.mutex_);
    if (--socket_.users_ == 0) socket_.idle_.notify_all();
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

  bool Valid() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  // True when the socket was closed while this call was using it.
  bool Interrupted() const {
    // Close cannot free the descriptor number while this Use is counted, so fd_ cannot come back
    // to the same value through a new Open. Any change to fd_ therefore means this socket was
    // closed.
    const std::lock_guard lock(socket_.mutex_);
    return socket_.fd_ != fd_;
  }

private:
  TcpSocket& socket_;
  int fd_ = -1;
};

namespace {

// Turns a system call's -1 into the thread's Winsock-numbered error, and any other result into 0.
int ResultCode(int result) { return result < 0 ? LastSocketError() : 0; }

}  // namespace

bool TcpSocket::IsOpen() const {
  const std::lock_guard lock(mutex_);
  return fd_ >= 0;
}

// The socket is created outside the lock and published under it. SOCK_CLOEXEC keeps the descriptor
// out of programs started by exec.
int TcpSocket::Open() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return LastSocketError();
  const std::lock_guard lock(mutex_);
  fd_ = fd;
  return 0;
}

int TcpSocket::Close() {
  std::unique_lock lock(mutex_);
  // Clearing fd_ under the lock makes every later Use see a closed socket. A second Close finds -1
  // and returns 0.
  const int fd = std::exchange(fd_, -1);
  if (fd < 0) return 0;
  // The shutdown makes a recv, send or poll that is blocked on this descriptor in another thread
  // return, so that users_ can fall to 0.
  const int result = ResultCode(::shutdown(fd, SHUT_RDWR));
  // The wait releases mutex_ while it sleeps, so each leaving Use can take the lock and decrement
  // users_. The result of close itself is not reported; the shutdown result is.
  idle_.wait(lock, [this] { return users_ == 0; });
  ::close(fd);
  return result;
}

int TcpSocket::SetNonBlocking(bool non_blocking) {
  Use use(*this);
  if (!use.Valid()) return wsa::kNotSocket;
  // Reads the current flags and changes only O_NONBLOCK, keeping the other status flags as they
  // were.
  const int flags = ::fcntl(use.Fd(), F_GETFL);
  if (flags < 0) return LastSocketError();
  const int wanted = non_blocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return ResultCode(::fcntl(use.Fd(), F_SETFL, wanted));
}

int TcpSocket::SetTransferTimeouts(uint32_t timeout_ms) {
  Use use(*this);
  if (!use.Valid()) return wsa::kNotSocket;
  timeval value{};
  // For example, 2500 ms becomes 2 s and 500000 µs. The same limit is applied to both directions.
  value.tv_sec = static_cast<time_t>(timeout_ms / 1000);
  value.tv_usec = static_cast<suseconds_t>((timeout_ms % 1000) * 1000);
  if (::setsockopt(use.Fd(), SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value) != 0) return LastSocketError();
  return ResultCode(::setsockopt(use.Fd(), SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value));
}

int TcpSocket::StartConnect(const Ipv4Endpoint& peer) {
  Use use(*this);
  if (!use.Valid()) return wsa::kNotSocket;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(peer.address);
  address.sin_port = htons(peer.port);
  return ResultCode(::connect(use.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address));
}

int TcpSocket::ConnectionError() {
  Use use(*this);
  if (!use.Valid()) return wsa::kNotSocket;
  int error = 0;
  socklen_t length = sizeof error;
  // SO_ERROR holds a native errno value, or 0 once the connection is established, and reading it
  // also clears it.
  if (::getsockopt(use.Fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) return LastSocketError();
  if (use.Interrupted()) return wsa::kInterrupted;
  return error == 0 ? 0 : SocketErrorFromErrno(error);
}

int TcpSocket::WaitReadable(uint32_t timeout_ms) { return Wait(POLLIN, timeout_ms); }

int TcpSocket::WaitWritable(uint32_t timeout_ms) { return Wait(POLLOUT, timeout_ms); }

int TcpSocket::Wait(short events, uint32_t timeout_ms) {
  Use use(*this);
  if (!use.Valid()) return wsa::kNotSocket;
  const PollDeadline deadline(timeout_ms);
  for (;;) {
    pollfd watched{use.Fd(), events, 0};
    const int ready = ::poll(&watched, 1, deadline.PollTimeout());
    // errno is saved at once because Interrupted takes a mutex, and that may change errno.
    const int error_number = errno;
    if (use.Interrupted()) return wsa::kInterrupted;
    // POLLERR or POLLHUP also make ready positive and give 0, so the caller's next transfer
    // reports the actual error.
    if (ready > 0) return (watched.revents & POLLNVAL) ? wsa::kNotSocket : 0;
    if (ready == 0) return wsa::kTimedOut;
    // A signal that breaks into poll makes the loop retry, with the timeout taken again from the
    // same deadline.
    if (error_number != EINTR) return SocketErrorFromErrno(error_number);
  }
}

int TcpSocket::Send(const void* bytes, size_t length, size_t& sent) {
  sent = 0;
  Use use(*this);
  if (!use.Valid()) return wsa::kNotSocket;
  // MSG_NOSIGNAL turns a write to a closed peer into EPIPE, which is reported as kConnectionReset,
  // instead of a SIGPIPE signal.
  const ssize_t result = ::send(use.Fd(), bytes, length, MSG_NOSIGNAL);
  // The error is read before Interrupted takes the mutex, which could change errno.
  const int code = result < 0 ? LastSocketError() : 0;
  if (use.Interrupted()) return wsa::kInterrupted;
  // On success, sent may be less than length, and the caller sends the rest.
  if (code == 0) sent = static_cast<size_t>(result);
  return code;
}

int TcpSocket::Receive(void* destination, size_t size, size_t& received) {
  return ReceiveWithFlags(destination, size, 0, received);
}

int TcpSocket::ReceiveArrived(void* destination, size_t size, size_t& received) {
  return ReceiveWithFlags(destination, size, MSG_DONTWAIT, received);
}

// flags is 0 for a blocking Receive. MSG_DONTWAIT makes this one call non-blocking, so an empty
// queue gives EWOULDBLOCK, which is reported as kWouldBlock.
int TcpSocket::ReceiveWithFlags(void* destination, size_t size, int flags, size_t& received) {
  received = 0;
  Use use(*this);
  if (!use.Valid()) return wsa::kNotSocket;
  const ssize_t result = ::recv(use.Fd(), destination, size, flags);
  const int code = result < 0 ? LastSocketError() : 0;
  if (use.Interrupted()) return wsa::kInterrupted;
  // A successful result of 0 bytes means the peer has finished sending.
  if (code == 0) received = static_cast<size_t>(result);
  return code;
}

}  // namespace corvane
