#include "config/server_config.h"

#include <optional>
#include <utility>

#include "config/zlib_stream.h"
#include "json/json_list.h"
#include "json/json_object.h"
#include "json/json_parser.h"
#include "platform/fs.h"
#include "platform/ini_document.h"

namespace corvane {
namespace {

constexpr uint32_t kTagPositionMask = kRecommendedTagBit - 1;
constexpr uint8_t kRecommendedList = 2;

// The JSON text inside a config.dat file.
std::string ReadConfigDat(std::string_view path) {
  const std::optional<std::string> compressed = ReadWholeFile(path, kMaxConfigDatBytes);
  if (!compressed) {
    throw EConfigFileError("cannot read " + std::string(path) + " (unreadable, or larger than " +
                           std::to_string(kMaxConfigDatBytes) + " bytes)");
  }
  return InflateZlibStream(*compressed, kMaxConfigDatBytes);
}

}  // namespace

TServerConfig::TServerConfig(EchoProbeChannel& probe, const ServerConfigOptions& options)
    : probe_(probe), options_(options) {
  probe_.SetReplyHandler([this](const std::string& sender, uint32_t round_trip_ms, uint32_t tag) {
    HandleEchoReply(sender, round_trip_ms, tag);
  });
}

TServerConfig::~TServerConfig() {
  probe_.SetReplyHandler({});
  Clear();
}

void TServerConfig::Clear() {
  ServerList freed_zones;
  ServerList freed_recommended;
  std::lock_guard lock(reply_lock_);
  default_server_ = nullptr;
  freed_zones.swap(zones_);
  freed_recommended.swap(recommended_);
}

bool TServerConfig::LoadServerList(std::string_view path) {
  Clear();
  if (FileExists(path)) {
    const std::unique_ptr<TJsonBase> root = TJson::ParseDocument(ReadConfigDat(path));
    if (root) ReadDocument(*JsonAs<TJsonObject>(root.get()));
  }
  return !zones_.empty();
}

void TServerConfig::ReadDocument(const TJsonObject& root) {
  root.VisitElements([this](const std::string& name, const TJsonBase& value, bool&) {
    if (value.KindOf() != JsonKind::jsList) return;
    const auto& list = static_cast<const TJsonList&>(value);
    if (SameTextAscii(name, "server")) {
      ReadServers(list);
    } else if (SameTextAscii(name, "dns") && list.ElementCount() > 0) {
      const TJsonObject* dns = JsonAs<TJsonObject>(list.ElementAt(0));
      local_net_address_ = options_.host_value(dns->TextByName("host"));
    }
  });
}

void TServerConfig::ReadServers(const TJsonList& servers) {
  for (int32_t index = 0; index < servers.ElementCount(); ++index) {
    AppendServer(ReadServer(*JsonAs<TJsonObject>(servers.ElementAt(index))));
  }
}

std::unique_ptr<TServerInfo> TServerConfig::ReadServer(const TJsonObject& server) const {
  auto info = std::make_unique<TServerInfo>();
  info->Name = server.WideTextByName("name");
  info->Alias = server.WideTextByName("alias");
  if (info->Alias.empty()) info->Alias = info->Name;
  info->Ip = options_.host_text(server.TextByName("ip"));
  info->Port = server.IntByName("port");
  info->Id = server.IntByName("id");
  info->Recommend = static_cast<uint8_t>(server.IntByName("recommend"));
  info->Latency = -1;
  info->DefaultFlag = server.IntByName("default");
  info->Version = server.IntByName("version");
  info->PatchUrl = server.TextByName("patchurl");
  return info;
}

void TServerConfig::AppendServer(std::unique_ptr<TServerInfo> server) {
  std::lock_guard lock(reply_lock_);
  if (server->Recommend != kRecommendedList) {
    zones_.push_back(std::move(server));
    return;
  }
  if (server->DefaultFlag > 0) default_server_ = server.get();
  recommended_.push_back(std::move(server));
}

const TServerInfo* TServerConfig::FindServer(int32_t id) const {
  const TServerInfo* found = nullptr;
  for (const auto& server : recommended_) {
    if (server->Id == id) {
      found = server.get();
      break;
    }
  }
  for (const auto& server : zones_) {
    if (server->Id == id) {
      found = server.get();
      break;
    }
  }
  if (found) return found;
  if (default_server_) return default_server_;
  if (!recommended_.empty()) return recommended_.front().get();
  if (!zones_.empty()) return zones_.front().get();
  return nullptr;
}

void TServerConfig::ProbeStep() {
  const uint32_t now = options_.clock->Now();
  ProbeNext(recommended_, recommended_probe_cursor_, kRecommendedTagBit, now);
  ProbeNext(zones_, zone_probe_cursor_, 0, now);
}

void TServerConfig::ProbeNext(ServerList& list, int32_t& cursor, uint32_t tag_bit, uint32_t now) {
  if (list.empty()) return;
  if (cursor < 0 || static_cast<size_t>(cursor) >= list.size()) {
    cursor = 0;
    return;
  }
  const uint32_t position = static_cast<uint32_t>(cursor++);
  TServerInfo& server = *list[position];
  if (now - server.ProbeSentTick < kProbeSpacingMs) return;
  // A tag has 15 bits for the position; a server beyond them could not be told from another
  // by its reply, so it stays unmeasured.
  if (position + 1 > kTagPositionMask) return;
  if (server.ProbePending) server.Latency = -1;
  server.ProbePending = true;
  server.ProbeSentTick = now;
  // Marked before sending: a reply can arrive before SendProbe returns, and must find the mark.
  probe_.SendProbe(server.Ip, options_.probe_port, (position + 1) | tag_bit);
}

void TServerConfig::HandleEchoReply(const std::string& ip_text, uint32_t round_trip_ms, uint32_t tag) {
  const bool recommended = (tag & kRecommendedTagBit) != 0;
  const int64_t position = static_cast<int64_t>(recommended ? (tag & kTagPositionMask) : tag) - 1;
  std::lock_guard lock(reply_lock_);
  const ServerList& list = recommended ? recommended_ : zones_;
  if (position < 0 || position >= static_cast<int64_t>(list.size())) return;
  TServerInfo& server = *list[static_cast<size_t>(position)];
  if (server.Ip != ip_text) return;
  server.ProbePending = false;
  server.Latency = static_cast<int32_t>(round_trip_ms);
}

}  // namespace corvane
