/*
 * Reads a zlib-compressed JSON config.dat into two owned lists of server records, split by the
 * recommend value, together with the default server and the "dns" host address. LoadServerList
 * clears, inflates, parses and walks the document. Each record is built without the lock and
 * appended under it, so a reader holding the lock sees only whole records. TakeListsFrom swaps the
 * vectors, so records keep their addresses and the default-server pointer stays valid.
 */
#include "config/server_list.h"

#include <optional>
#include <utility>

#include "base/zlib_stream.h"
#include "json/json_list.h"
#include "json/json_object.h"
#include "json/json_parser.h"
#include "platform/fs.h"
#include "platform/ini_document.h"

namespace corvane {
namespace {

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

TServerList::~TServerList() { Clear(); }

void TServerList::Clear() {
  ServerList freed_zones;
  ServerList freed_recommended;
  // The records are swapped into locals declared before the guard, so they are destroyed after it
  // unlocks: the lock covers only the swap, not the freeing of each record.
  std::lock_guard lock(list_lock_);
  default_server_ = nullptr;
  freed_zones.swap(zones_);
  freed_recommended.swap(recommended_);
}

bool TServerList::LoadServerList(std::string_view path) {
  Clear();
  if (FileExists(path)) {
    const std::unique_ptr<TJsonBase> root = TJson::ParseDocument(ReadConfigDat(path));
    if (root) ReadDocument(*JsonAs<TJsonObject>(root.get()));
  }
  return !zones_.empty();
}

void TServerList::ReadDocument(const TJsonObject& root) {
  root.VisitElements([this](const std::string& name, const TJsonBase& value, bool&) {
    // Only list values are looked at. For "dns" the first entry's "host" is used, and the flag
    // lets TakeListsFrom tell a read address from the initial 0.
    if (value.KindOf() != JsonKind::jsList) return;
    const auto& list = static_cast<const TJsonList&>(value);
    if (SameTextAscii(name, "server")) {
      ReadServers(list);
    } else if (SameTextAscii(name, "dns") && list.ElementCount() > 0) {
      const TJsonObject* dns = JsonAs<TJsonObject>(list.ElementAt(0));
      local_net_address_ = options_.host_value(dns->TextByName("host"));
      local_net_read_ = true;
    }
  });
}

void TServerList::ReadServers(const TJsonList& servers) {
  for (int32_t index = 0; index < servers.ElementCount(); ++index) {
    AppendServer(ReadServer(*JsonAs<TJsonObject>(servers.ElementAt(index))));
  }
}

std::unique_ptr<TServerInfo> TServerList::ReadServer(const TJsonObject& server) const {
  auto info = std::make_unique<TServerInfo>();
  info->Name = server.WideTextByName("name");
  info->Alias = server.WideTextByName("alias");
  if (info->Alias.empty()) info->Alias = info->Name;
  info->Ip = options_.host_text(server.TextByName("ip"));
  info->Port = server.IntByName("port");
  info->Id = server.IntByName("id");
  info->Recommend = static_cast<uint8_t>(server.IntByName("recommend"));
  // -1 marks the round trip as unknown until a probe reply sets it.
  info->Latency = -1;
  info->DefaultFlag = server.IntByName("default");
  info->Version = server.IntByName("version");
  info->PatchUrl = server.TextByName("patchurl");
  return info;
}

void TServerList::AppendServer(std::unique_ptr<TServerInfo> server) {
  std::lock_guard lock(list_lock_);
  if (server->Recommend != kRecommendedList) {
    zones_.push_back(std::move(server));
    return;
  }
  // Only a recommended record can be the default; when several have a positive flag, the last one
  // read wins.
  if (server->DefaultFlag > 0) default_server_ = server.get();
  recommended_.push_back(std::move(server));
}

void TServerList::TakeListsFrom(TServerList& loaded) {
  Clear();
  // scoped_lock takes both locks together, which avoids a deadlock against a call that takes them
  // in the other order.
  std::scoped_lock lock(list_lock_, loaded.list_lock_);
  zones_.swap(loaded.zones_);
  recommended_.swap(loaded.recommended_);
  default_server_ = std::exchange(loaded.default_server_, nullptr);
  if (loaded.local_net_read_) local_net_address_ = loaded.local_net_address_;
}

const TServerInfo* TServerList::FindServer(int32_t id) const {
  const TServerInfo* found = nullptr;
  // Zones is searched after Recommended and overwrites a match, so an id present in both resolves
  // to the zone record.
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

}  // namespace corvane
