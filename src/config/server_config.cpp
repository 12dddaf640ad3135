#include "config/server_config.h"

#include <mutex>

namespace corvane {
namespace {

constexpr uint32_t kTagPositionMask = kRecommendedTagBit - 1;

}  // namespace

TServerConfig::TServerConfig(EchoProbeChannel& probe, const ServerConfigOptions& options)
    : TServerList(options), probe_(probe), options_(options) {
  probe_.SetReplyHandler([this](const std::string& sender, uint32_t round_trip_ms, uint32_t tag) {
    HandleEchoReply(sender, round_trip_ms, tag);
  });
}

TServerConfig::~TServerConfig() {
  probe_.SetReplyHandler({});
  Clear();
}

void TServerConfig::ProbeStep() {
  const uint32_t now = options_.clock->Now();
  ProbeNext(MutableList(true), recommended_probe_cursor_, kRecommendedTagBit, now);
  ProbeNext(MutableList(false), zone_probe_cursor_, 0, now);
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
  std::lock_guard lock(ListLock());
  const ServerList& list = MutableList(recommended);
  if (position < 0 || position >= static_cast<int64_t>(list.size())) return;
  TServerInfo& server = *list[static_cast<size_t>(position)];
  if (server.Ip != ip_text) return;
  server.ProbePending = false;
  server.Latency = static_cast<int32_t>(round_trip_ms);
}

}  // namespace corvane
