#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "config/server_info.h"
#include "platform/host_address.h"

namespace corvane {

class TJsonList;
class TJsonObject;

inline constexpr std::string_view kConfigDatName = "config.dat";
// config.dat is a few kilobytes; neither the file nor its inflated content may exceed this.
inline constexpr size_t kMaxConfigDatBytes = size_t{16} << 20;

// Raised when config.dat exists but cannot be read whole.
class EConfigFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct ServerListOptions {
  // Name resolution of "ip" and the "dns" host; the system resolver unless replaced.
  std::string (*host_text)(const std::string& host) = HostAddressText;
  uint32_t (*host_value)(const std::string& host) = HostAddressValue;
};

using ServerList = std::vector<std::unique_ptr<TServerInfo>>;

// The server list from config.dat: recommended servers and zones, the default server and the
// address of the "dns" host. Reading it needs no probe; TServerConfig adds the measuring.
class TServerList {
public:
  explicit TServerList(const ServerListOptions& options = {}) : options_(options) {}
  ~TServerList();
  TServerList(const TServerList&) = delete;
  TServerList& operator=(const TServerList&) = delete;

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
  // Replaces both lists and the default server by those of a list loaded elsewhere (on another
  // thread, say), which is left empty; its "dns" address is taken when it read one.
  void TakeListsFrom(TServerList& loaded);

  const ServerList& Zones() const { return zones_; }
  const ServerList& Recommended() const { return recommended_; }
  const TServerInfo* DefaultServer() const { return default_server_; }
  // The "dns" host's address as its network-order bytes read as a little-endian integer.
  uint32_t LocalNetAddress() const { return local_net_address_; }

protected:
  // Held by every change to the lists, so that whoever else holds it never looks at a record
  // being freed or a list being grown.
  std::mutex& ListLock() { return list_lock_; }
  ServerList& MutableList(bool recommended) { return recommended ? recommended_ : zones_; }

private:
  void ReadDocument(const TJsonObject& root);
  void ReadServers(const TJsonList& servers);
  std::unique_ptr<TServerInfo> ReadServer(const TJsonObject& server) const;
  void AppendServer(std::unique_ptr<TServerInfo> server);

  ServerListOptions options_;
  ServerList zones_;
  ServerList recommended_;
  const TServerInfo* default_server_ = nullptr;
  uint32_t local_net_address_ = 0;
  bool local_net_read_ = false;
  std::mutex list_lock_;
};

}  // namespace corvane
