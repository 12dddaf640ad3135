#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "config/echo_probe_channel.h"
#include "config/server_info.h"
#include "platform/clock.h"
#include "platform/host_address.h"

namespace corvane {

class TJsonList;
class TJsonObject;

inline constexpr std::string_view kConfigDatName = "config.dat";
// config.dat is a few kilobytes; neither the file nor its inflated content may exceed this.
inline constexpr size_t kMaxConfigDatBytes = size_t{16} << 20;
// The echo service of the game servers listens on the DNS port.
inline constexpr uint16_t kEchoProbePort = 53;
// A server is probed at most once in this many MsTicks.
inline constexpr uint32_t kProbeSpacingMs = 8000;
// Bit 15 of a probe's tag marks the recommended list; the rest is the position plus one.
inline constexpr uint32_t kRecommendedTagBit = 0x8000;

// Raised when config.dat exists but cannot be read whole.
class EConfigFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct ServerConfigOptions {
  uint16_t probe_port = kEchoProbePort;
  const TickClock* clock = &MsTicksClock();
  // Name resolution of "ip" and the "dns" host; the system resolver unless replaced.
  std::string (*host_text)(const std::string& host) = HostAddressText;
  uint32_t (*host_value)(const std::string& host) = HostAddressValue;
};

using ServerList = std::vector<std::unique_ptr<TServerInfo>>;

// The server list from config.dat: recommended servers and zones, the default server, the
// address of the "dns" host, and a round-trip time per server kept up to date by echo probes.
// Everything but HandleEchoReply runs on the window's thread.
class TServerConfig {
public:
  // Installs HandleEchoReply as the probe's reply handler until destruction.
  explicit TServerConfig(EchoProbeChannel& probe, const ServerConfigOptions& options = {});
  ~TServerConfig();
  TServerConfig(const TServerConfig&) = delete;
  TServerConfig& operator=(const TServerConfig&) = delete;

  // Frees every record; LocalNetAddress stays.
  void Clear();
  // Replaces both lists by those of the config.dat file at path (a program path). True when
  // Zones holds a server afterwards. Raises EConfigFileError for a file that cannot be read,
  // EDecompressionError for data that does not inflate, and EInvalidCast for a value of the
  // wrong kind; records read before an EInvalidCast stay.
  bool LoadServerList(std::string_view path);
  // The server with that id (from Zones when both lists hold it), else the default server,
  // the first recommended server or the first zone; null when both lists are empty.
  const TServerInfo* FindServer(int32_t id) const;
  // One step of the probe schedule: at most one probe per list.
  void ProbeStep();
  // A reply of the echo probe; runs on the probe's thread.
  void HandleEchoReply(const std::string& ip_text, uint32_t round_trip_ms, uint32_t tag);

  const ServerList& Zones() const { return zones_; }
  const ServerList& Recommended() const { return recommended_; }
  const TServerInfo* DefaultServer() const { return default_server_; }
  // The "dns" host's address as its network-order bytes read as a little-endian integer.
  uint32_t LocalNetAddress() const { return local_net_address_; }

private:
  void ReadDocument(const TJsonObject& root);
  void ReadServers(const TJsonList& servers);
  std::unique_ptr<TServerInfo> ReadServer(const TJsonObject& server) const;
  void AppendServer(std::unique_ptr<TServerInfo> server);
  void ProbeNext(ServerList& list, int32_t& cursor, uint32_t tag_bit, uint32_t now);

  EchoProbeChannel& probe_;
  ServerConfigOptions options_;
  ServerList zones_;
  ServerList recommended_;
  const TServerInfo* default_server_ = nullptr;
  uint32_t local_net_address_ = 0;
  int32_t zone_probe_cursor_ = 0;
  int32_t recommended_probe_cursor_ = 0;
  // Held by every change to the lists and by HandleEchoReply, so that a reply never looks at a
  // record being freed or a list being grown.
  std::mutex reply_lock_;
};

}  // namespace corvane
