#include "support/stalled_listener.h"

#include <stdexcept>

namespace corvane::test {

StalledListener::StalledListener()
    : listener_(NewTestSocket(TestSocketKind::kStream)), plug_(NewTestSocket(TestSocketKind::kStream)) {
  Ipv4Endpoint address;
  // A backlog of 0 holds one connection; the plug takes it.
  if (!listener_.valid() || !plug_.valid() || !BindTestSocket(listener_, {0x7F000001, 0}, address) ||
      !ListenTestSocket(listener_, 0) || !ConnectTestSocket(plug_, address)) {
    throw std::runtime_error("StalledListener: cannot set up");
  }
  port_ = address.port;
}

}  // namespace corvane::test
