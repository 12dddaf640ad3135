/*
 * Builds config.dat inputs for the server-list tests and implements a fake probe channel. JSON is
 * assembled by plain string concatenation, then zlib-deflated to disk. FakeEchoChannel records
 * every probe under one mutex and, once told to, answers each probe synchronously.
 */
#include "config/server_config_fixture.h"

#include "base/zlib_stream.h"
#include "support/temp_folder.h"

namespace corvane::test {

void WriteConfigDat(const std::string& path, std::string_view json) { WriteFile(path, DeflateZlibStream(json)); }

std::string ServerJson(int32_t id, const std::string& ip, int32_t recommend, int32_t default_flag) {
  // Values are inserted without escaping, so ip must not contain quotes or backslashes.
  return R"({"name":"S)" + std::to_string(id) + R"(","ip":")" + ip + R"(","id":)" + std::to_string(id) +
         R"(,"recommend":)" + std::to_string(recommend) + R"(,"default":)" + std::to_string(default_flag) + "}";
}

std::string ServerListJson(const std::vector<std::string>& servers) {
  std::string json = R"({"server":[)";
  for (size_t i = 0; i < servers.size(); ++i) json += (i ? "," : "") + servers[i];
  return json + "]}";
}

void FakeEchoChannel::SetReplyHandler(EchoReplyHandler handler) {
  std::lock_guard lock(lock_);
  handler_ = std::move(handler);
}

void FakeEchoChannel::SendProbe(const std::string& address, uint16_t port, uint32_t tag) {
  // The handler is copied under the lock and called after the lock is released. A handler that
  // reaches back into this channel therefore does not block on the non-recursive std::mutex.
  EchoReplyHandler reply;
  {
    std::lock_guard lock(lock_);
    sent_.push_back({address, port, tag});
    if (instant_) reply = handler_;
  }
  if (reply) reply(address, 0, tag);
}

std::vector<SentProbe> FakeEchoChannel::TakeSent() {
  std::lock_guard lock(lock_);
  return std::exchange(sent_, {});
}

bool FakeEchoChannel::HasHandler() const {
  std::lock_guard lock(lock_);
  return static_cast<bool>(handler_);
}

std::vector<int32_t> Ids(const ServerList& list) {
  std::vector<int32_t> ids;
  for (const auto& server : list) ids.push_back(server->Id);
  return ids;
}

}  // namespace corvane::test
