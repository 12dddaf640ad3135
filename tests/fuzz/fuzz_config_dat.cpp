// Loads arbitrary bytes as config.dat (inflate, JSON, server fields), then finds, probes and takes
// replies on whatever was loaded. Names never reach a resolver and probes never leave.
// The first byte picks the form of the rest: odd, the document itself, packed here, so that
// mutations reach the JSON and the server fields; even, the file's bytes as they stand.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "config/echo_probe_channel.h"
#include "config/server_config.h"
#include "base/zlib_stream.h"
#include "json/json_value.h"
#include "platform/host_address.h"
#include "platform/udp_socket.h"

namespace corvane {
namespace {

// Probes are sent nowhere, so no reply ever comes but those the fuzzer makes up.
class SilentEchoChannel final : public EchoProbeChannel {
public:
  void SetReplyHandler(EchoReplyHandler) override {}
  void SendProbe(const std::string&, uint16_t, uint32_t) override {}
};

// Dotted texts keep their meaning; every name fails to resolve.
std::string TextWithoutLookup(const std::string& host) { return host; }
uint32_t ValueWithoutLookup(const std::string& host) {
  const std::optional<uint32_t> address = ParseDottedIpv4(host);
  return address ? NetworkOrderValue(*address) : 0;
}

class ScratchFile {
public:
  ScratchFile() {
    char pattern[] = "/tmp/fuzz_config_dat-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd < 0) __builtin_trap();
    ::close(fd);
    path_ = pattern;
  }
  ~ScratchFile() { std::remove(path_.c_str()); }

  const std::string& Write(const std::string& bytes) const {
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    if (!file || (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())) {
      __builtin_trap();
    }
    std::fclose(file);
    return path_;
  }

private:
  std::string path_;
};

bool Holds(const ServerList& list, const TServerInfo* record) {
  for (const auto& server : list) {
    if (server.get() == record) return true;
  }
  return false;
}

void CheckLists(const TServerConfig& config) {
  for (const auto& server : config.Recommended()) {
    if (server->Recommend != 2 || server->Latency != -1) __builtin_trap();
  }
  for (const auto& server : config.Zones()) {
    if (server->Recommend == 2 || server->Latency != -1) __builtin_trap();
  }
  const TServerInfo* default_server = config.DefaultServer();
  if (default_server && (!Holds(config.Recommended(), default_server) || default_server->DefaultFlag <= 0)) {
    __builtin_trap();
  }
}

void Exercise(TServerConfig& config) {
  for (const auto* list : {&config.Recommended(), &config.Zones()}) {
    for (const auto& server : *list) {
      const TServerInfo* found = config.FindServer(server->Id);
      if (!found || found->Id != server->Id) __builtin_trap();
    }
  }
  const TServerInfo* any = config.FindServer(INT32_MIN);
  if ((any == nullptr) != (config.Zones().empty() && config.Recommended().empty())) __builtin_trap();
  for (int step = 0; step < 4; ++step) config.ProbeStep();
  for (const uint32_t tag : {0u, 1u, 2u, 0x7FFFu, 0x8000u, 0x8001u, 0xFFFFu, 0xFFFFFFFFu}) {
    config.HandleEchoReply("127.0.0.1", 5, tag);
  }
}

}  // namespace
}  // namespace corvane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvane;
  if (size == 0) return 0;
  static const ScratchFile scratch;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string file = (data[0] & 1) ? DeflateZlibStream(rest) : rest;
  SilentEchoChannel channel;
  ServerConfigOptions options;
  options.host_text = TextWithoutLookup;
  options.host_value = ValueWithoutLookup;
  TServerConfig config(channel, options);
  try {
    config.LoadServerList(scratch.Write(file));
  } catch (const EDecompressionError&) {
    if (!config.Zones().empty() || !config.Recommended().empty()) __builtin_trap();
  } catch (const EInvalidCast&) {
  }
  CheckLists(config);
  Exercise(config);
  return 0;
}
