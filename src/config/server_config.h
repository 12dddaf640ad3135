#pragma once

#include <cstdint>
#include <string>

#include "config/echo_probe_channel.h"
#include "config/server_list.h"
#include "platform/clock.h"

namespace corvane {

// The echo service of the game servers listens on the DNS port.
inline constexpr uint16_t kEchoProbePort = 53;
// A server is probed at most once in this many MsTicks.
inline constexpr uint32_t kProbeSpacingMs = 8000;
// Bit 15 of a probe's tag marks the recommended list; the rest is the position plus one.
inline constexpr uint32_t kRecommendedTagBit = 0x8000;

struct ServerConfigOptions : ServerListOptions {
  uint16_t probe_port = kEchoProbePort;
  const TickClock* clock = &MsTicksClock();
};

// The server list with a round-trip time per server kept up to date by echo probes.
// Everything but HandleEchoReply runs on the window's thread.
class TServerConfig : public TServerList {
public:
  // Installs HandleEchoReply as the probe's reply handler until destruction.
  explicit TServerConfig(EchoProbeChannel& probe, const ServerConfigOptions& options = {});
  ~TServerConfig();

  // One step of the probe schedule: at most one probe per list.
  void ProbeStep();
  // A reply of the echo probe; runs on the probe's thread.
  void HandleEchoReply(const std::string& ip_text, uint32_t round_trip_ms, uint32_t tag);

private:
  void ProbeNext(ServerList& list, int32_t& cursor, uint32_t tag_bit, uint32_t now);

  EchoProbeChannel& probe_;
  ServerConfigOptions options_;
  int32_t zone_probe_cursor_ = 0;
  int32_t recommended_probe_cursor_ = 0;
};

}  // namespace corvane
