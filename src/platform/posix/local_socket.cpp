/*
 * Connects processes of the same user over Unix stream sockets bound to abstract names. ListenOn
 * binds and listens, Accept waits for peers and drops those of other users, and ConnectTo reaches
 * a listener and tells whether anyone holds the name. Every socket is non-blocking, so sends and
 * receives wait in poll under a deadline. Each listener also owns an eventfd: Stop signals it,
 * which ends Accept and any ReceiveLine run through the listener, now and afterwards.
 */
#include "platform/local_socket.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/poll_deadline.h"
#include "platform/posix/unique_fd.h"

namespace corvane {

// Wraps one descriptor so that connections and listeners can hold it through unique_ptr.
struct LocalEnd {
  UniqueFd fd;
};

namespace {

constexpr int kBacklog = 16;

// An abstract address (leading zero byte): nothing on disk to go stale, and the kernel drops it
// with the last descriptor of its holder. The user's id keeps users apart.
bool AbstractAddress(std::string_view name, sockaddr_un& address, socklen_t& length) {
  // For example, the name "svc" for user id 1000 becomes "svc/uid=1000".
  const std::string full = std::string(name) + "/uid=" + std::to_string(::getuid());
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  // sun_path must hold the leading zero byte plus the name. A longer name fails rather than being
  // cut short.
  if (full.size() + 1 > sizeof address.sun_path) return false;
  std::memcpy(address.sun_path + 1, full.data(), full.size());
  // The length counts only the bytes used. An abstract name has no terminator, so trailing zero
  // bytes would become part of it.
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + full.size());
  return true;
}

bool PeerIsSameUser(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  // SO_PEERCRED gives the user id of the other end. If the query fails, the peer counts as a
  // stranger.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == ::getuid();
}

int StreamSocket() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0); }

// Waits until fd is ready for events, the deadline passes or stop (when >= 0) is signalled.
bool WaitFor(int fd, short events, const PollDeadline& deadline, int stop) {
  for (;;) {
    pollfd watched[2] = {{fd, events, 0}, {stop, POLLIN, 0}};
    // A negative stop is left out of the poll.
    const int ready = ::poll(watched, stop >= 0 ? 2 : 1, deadline.PollTimeout());
    if (ready < 0 && errno == EINTR) continue;
    // A timeout, a poll error and a signalled stop all give false; stop wins even when fd is ready
    // too.
    if (ready <= 0 || (stop >= 0 && watched[1].revents != 0)) return false;
    return true;
  }
}

std::optional<std::string> ReceiveLineFrom(int fd, char terminator, size_t cap, uint32_t timeout_ms, int stop) {
  const PollDeadline deadline(timeout_ms);
  std::string line;
  // A line holds at most cap bytes, since recv never asks for more than what remains. A line
  // longer than cap fails.
  line.reserve(cap);
  char buffer[256];
  while (line.size() < cap) {
    if (!WaitFor(fd, POLLIN, deadline, stop)) return std::nullopt;
    // Bytes after the terminator within the same read are dropped along with the buffer.
    const ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, cap - line.size()), 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return std::nullopt;
    const std::string_view piece(buffer, static_cast<size_t>(got));
    const size_t end = piece.find(terminator);
    // The returned line includes its terminator.
    if (end != std::string_view::npos) return line.append(piece.substr(0, end + 1));
    line.append(piece);
  }
  // cap bytes have arrived with no terminator among them.
  return std::nullopt;
}

}  // namespace

LocalConnection::LocalConnection(std::unique_ptr<LocalEnd> end) : end_(std::move(end)) {}
LocalConnection::~LocalConnection() = default;

LocalConnection::Connect LocalConnection::ConnectTo(std::string_view name,
                                                    std::unique_ptr<LocalConnection>& connection) {
  sockaddr_un address;
  socklen_t length = 0;
  if (!AbstractAddress(name, address, length)) return Connect::kFailed;
  auto end = std::make_unique<LocalEnd>();
  end->fd.reset(StreamSocket());
  if (!end->fd.valid()) return Connect::kFailed;
  if (::connect(end->fd.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    // Refused: nobody holds the name, or its holder does not listen yet. Again: its queue is full.
    if (errno == ECONNREFUSED || errno == EAGAIN || errno == ENOENT) return Connect::kNobody;
    return Connect::kFailed;
  }
  // Any user may bind an abstract name, since such names carry no file permissions, so the peer's
  // user id is checked instead.
  if (!PeerIsSameUser(end->fd.get())) return Connect::kStranger;
  connection = std::make_unique<LocalConnection>(std::move(end));
  return Connect::kConnected;
}

bool LocalConnection::Send(std::string_view bytes, uint32_t timeout_ms) {
  const PollDeadline deadline(timeout_ms);
  while (!bytes.empty()) {
    if (!WaitFor(end_->fd.get(), POLLOUT, deadline, -1)) return false;
    // MSG_NOSIGNAL makes a closed peer give EPIPE instead of raising SIGPIPE.
    const ssize_t sent = ::send(end_->fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

std::optional<std::string> LocalConnection::ReceiveLine(char terminator, size_t cap, uint32_t timeout_ms) {
  return ReceiveLineFrom(end_->fd.get(), terminator, cap, timeout_ms, -1);
}

LocalListener::LocalListener(std::unique_ptr<LocalEnd> end)
    : end_(std::move(end)), stop_(std::make_unique<LocalEnd>()) {
  // A constructor cannot report failure, so ListenOn checks this eventfd.
  stop_->fd.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
}

LocalListener::~LocalListener() = default;

LocalListener::Listen LocalListener::ListenOn(std::string_view name, std::unique_ptr<LocalListener>& listener) {
  sockaddr_un address;
  socklen_t length = 0;
  if (!AbstractAddress(name, address, length)) return Listen::kFailed;
  auto end = std::make_unique<LocalEnd>();
  end->fd.reset(StreamSocket());
  if (!end->fd.valid()) return Listen::kFailed;
  if (::bind(end->fd.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    // EADDRINUSE means another socket already holds the name.
    return errno == EADDRINUSE ? Listen::kTaken : Listen::kFailed;
  }
  if (::listen(end->fd.get(), kBacklog) != 0) return Listen::kFailed;
  auto made = std::make_unique<LocalListener>(std::move(end));
  // The listener is handed out only when its stop eventfd exists.
  if (!made->stop_->fd.valid()) return Listen::kFailed;
  listener = std::move(made);
  return Listen::kListening;
}

std::unique_ptr<LocalConnection> LocalListener::Accept() {
  // There is no deadline here; only a peer or Stop ends the wait.
  const PollDeadline forever(kWaitForever);
  while (WaitFor(end_->fd.get(), POLLIN, forever, stop_->fd.get())) {
    auto peer = std::make_unique<LocalEnd>();
    peer->fd.reset(::accept4(end_->fd.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!peer->fd.valid()) {
      // These errors mean the pending peer is gone or the call was cut short, so the wait starts
      // again.
      if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) continue;
      // Out of descriptors or the like: give it a moment instead of spinning, still heeding Stop.
      if (WaitFor(stop_->fd.get(), POLLIN, PollDeadline(100), -1)) return nullptr;
      continue;
    }
    // A peer of another user is dropped here and the wait resumes.
    if (PeerIsSameUser(peer->fd.get())) return std::make_unique<LocalConnection>(std::move(peer));
  }
  return nullptr;
}

std::optional<std::string> LocalListener::ReceiveLine(LocalConnection& peer, char terminator, size_t cap,
                                                      uint32_t timeout_ms) {
  // This uses the listener's stop descriptor, so Stop also ends a receive on an accepted peer.
  return ReceiveLineFrom(peer.end_->fd.get(), terminator, cap, timeout_ms, stop_->fd.get());
}

void LocalListener::Stop() {
  // An eventfd is written as an 8-byte counter.
  const uint64_t one = 1;
  // Never read, so it stays signalled for every later wait.
  [[maybe_unused]] const ssize_t written = ::write(stop_->fd.get(), &one, sizeof one);
}

}  // namespace corvane
