#pragma once

#include <cstdint>

#include "platform/system_handle.h"
#include "support/test_sockets.h"

namespace corvane::test {

// A loopback port whose accept queue is kept full by a connection of its own, so that the system
// drops every further connection attempt's opening segment: a client's connect stays under way
// until the client gives up (the system retries after about 1 s, 3 s, 7 s...). Raises
// std::runtime_error when it cannot be set up.
class StalledListener {
public:
  StalledListener();

  uint16_t Port() const { return port_; }

private:
  SocketHandle listener_;
  SocketHandle plug_;
  uint16_t port_ = 0;
};

}  // namespace corvane::test
