#include "support/stalled_listener.h"

#include <stdexcept>

namespace corvane::test {

StalledListener::StalledListener()
    : listener_(NewTestSocket(SOCK_STREAM)), plug_(NewTestSocket(SOCK_STREAM)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // A backlog of 0 holds one connection; the plug takes it.
  if (!listener_.valid() || !plug_.valid() ||
      ::bind(Native(listener_), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(Native(listener_), 0) != 0 ||
      ::getsockname(Native(listener_), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::connect(Native(plug_), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("StalledListener: cannot set up");
  }
  port_ = ntohs(address.sin_port);
}

}  // namespace corvane::test
