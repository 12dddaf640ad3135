/*
 * Runs a scripted HTTP server on a second loopback address. One acceptor thread waits in poll on
 * the listener and an eventfd, and serves each accepted connection itself, one at a time: it reads
 * a request, records it, then sends the handler's response. mutex_ guards the request list, the
 * connection count and current_, so the destructor can stop the loop and shut the current
 * connection down from another thread.
 */
#include "support/other_host_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <cerrno>
#include <stdexcept>

#include "support/http_request_reader.h"

namespace corvane::test {
namespace {

// Port 0 in the zeroed address lets the system choose, and getsockname writes the chosen port back
// into port.
UniqueFd ListenOn(const char* dotted, uint16_t& port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  socklen_t length = sizeof address;
  if (!fd.valid() || ::inet_pton(AF_INET, dotted, &address.sin_addr) != 1 ||
      ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd.get(), SOMAXCONN) != 0 ||
      ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error(std::string("OtherHostHttpServer: cannot listen on ") + dotted);
  }
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

OtherHostHttpServer::OtherHostHttpServer(HttpTestServer::Handler handler)
    : handler_(std::move(handler)), listener_(ListenOn(kAddress, port_)), wake_(::eventfd(0, EFD_CLOEXEC)) {
  if (!wake_.valid()) throw std::runtime_error("OtherHostHttpServer: no wake-up event");
  // The thread starts only after the listener and the eventfd exist, since AcceptLoop polls both.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

OtherHostHttpServer::~OtherHostHttpServer() {
  {
    // Under the lock, Serve either sees Stopping before registering its connection or has
    // registered it and gets it shut down here.
    const std::lock_guard lock(mutex_);
    stop_.Stop();
    if (current_ != nullptr) current_->ShutDown();
  }
  // Writing to the eventfd wakes a poll that waits with no timeout, so the thread can be joined.
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof one);
  acceptor_.join();
}

std::string OtherHostHttpServer::Url(std::string_view path) const {
  return std::string("http://") + kAddress + ":" + std::to_string(port_) + std::string(path);
}

std::vector<HttpTestRequest> OtherHostHttpServer::Requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

void OtherHostHttpServer::AcceptLoop() {
  pollfd watched[2] = {{listener_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
  while (!stop_.Stopping()) {
    // EINTR retries; any other poll error ends the loop.
    if (::poll(watched, 2, -1) < 0 && errno != EINTR) return;
    if (stop_.Stopping()) return;
    // A wake-up without a pending connection loops back to check the stop flag.
    if (!(watched[0].revents & POLLIN)) continue;
    UniqueFd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (fd.valid()) Serve(std::move(fd));
  }
}

void OtherHostHttpServer::Serve(UniqueFd fd) {
  TcpTestConnection connection(0, std::move(fd), stop_);
  HttpTestRequest request;
  {
    const std::lock_guard lock(mutex_);
    if (stop_.Stopping()) return;
    // Connections are numbered from 0 in accept order, including those whose request cannot be
    // read.
    request.connection = accepted_++;
    current_ = &connection;
  }
  if (ReadHttpRequest(connection, request)) {
    {
      const std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    // The handler runs outside the lock, so Requests can be read while a response is made.
    SendHttpTestResponse(connection, handler_(request));
  }
  connection.ShutDown();
  const std::lock_guard lock(mutex_);
  current_ = nullptr;
}

}  // namespace corvane::test
