#pragma once

#include <cstdint>
#include <string>

#include "net/probe/udp_echo_server.h"

namespace corvane {

// What the server list needs of the echo probe: sending probes and receiving their replies.
class EchoProbeChannel {
public:
  virtual ~EchoProbeChannel() = default;
  // Returns once no call of the previous handler is running; an empty handler removes it.
  virtual void SetReplyHandler(EchoReplyHandler handler) = 0;
  virtual void SendProbe(const std::string& address, uint16_t port, uint32_t tag) = 0;
};

// The launcher's channel: the process-wide UDP echo probe.
class UdpEchoChannel final : public EchoProbeChannel {
public:
  explicit UdpEchoChannel(TUDPEchoServer& probe) : probe_(probe) {}
  void SetReplyHandler(EchoReplyHandler handler) override { probe_.SetReplyHandler(std::move(handler)); }
  void SendProbe(const std::string& address, uint16_t port, uint32_t tag) override {
    probe_.SendProbe(address, port, tag);
  }

private:
  TUDPEchoServer& probe_;
};

}  // namespace corvane
