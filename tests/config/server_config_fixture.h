#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "config/echo_probe_channel.h"
#include "config/server_config.h"

namespace corvane::test {

// Writes json as a config.dat file.
void WriteConfigDat(const std::string& path, std::string_view json);

// A server object with the given fields; the rest left out.
std::string ServerJson(int32_t id, const std::string& ip = "127.0.0.1", int32_t recommend = 0,
                       int32_t default_flag = 0);
// {"server":[...]} of the given server objects.
std::string ServerListJson(const std::vector<std::string>& servers);

struct SentProbe {
  std::string address;
  uint16_t port = 0;
  uint32_t tag = 0;
  friend bool operator==(const SentProbe&, const SentProbe&) = default;
};

// Records what the server list sends and keeps the reply handler it installs.
class FakeEchoChannel final : public EchoProbeChannel {
public:
  void SetReplyHandler(EchoReplyHandler handler) override;
  void SendProbe(const std::string& address, uint16_t port, uint32_t tag) override;

  // Makes every probe answered at once, from within SendProbe, with a round trip of 0.
  void AnswerInstantly() { instant_ = true; }
  // The probes sent since the last call.
  std::vector<SentProbe> TakeSent();
  bool HasHandler() const;

private:
  mutable std::mutex lock_;
  EchoReplyHandler handler_;
  std::vector<SentProbe> sent_;
  bool instant_ = false;
};

// Ids of a list's records in order.
std::vector<int32_t> Ids(const ServerList& list);

}  // namespace corvane::test
