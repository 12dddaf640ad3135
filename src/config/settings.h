#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

inline constexpr std::string_view kLauncherDatName = "launcher.dat";
inline constexpr std::string_view kGameClientIniName = "gameclient.ini";
inline constexpr std::string_view kSpIniName = "sp.ini";

// The launcher's read-only configuration, read once from launcher.dat, section "Main".
struct LauncherSettings {
  std::string Domain;
  std::string ClientCommon;
  std::string AreaCommon;
  std::string HomePage;
  std::string RegistryPage;
  std::string DownPage;
  std::string ServicePage;
  std::string DownReportPage;
  std::string NewsPage;
  bool VoiceSwitch = true;
  // An extension for closed networks, demos and tests: the DNS servers that an update run asks
  // when the system resolver cannot name an update server, as "a.b.c.d[:port], ..."; "none"
  // turns that fallback off; empty keeps the public resolvers (see update/dns_servers.h).
  std::string DnsServers;
  // An extension: the operator's public key for signed update trees, the line that
  // "corvane keygen" prints. When set, a run installs only what that key's statement vouches for.
  std::string UpdateKey;
};

LauncherSettings ReadLauncherSettings(std::string_view launcher_dat_path);

// gameclient.ini, shared with the game client: every call opens the file, nothing is cached.
class GameClientIni {
public:
  explicit GameClientIni(std::string path) : path_(std::move(path)) {}

  int32_t ReadLastServer() const;
  void WriteLastServer(int32_t server_id) const;
  bool ReadVoice() const;
  void WriteVoice(bool enabled) const;
  // The pending update kind (0 none, 1 incremental, 2 full package): the low 8 bits of the value.
  uint8_t ReadUpdateNow() const;
  void WriteUpdateNow(int32_t value) const;

private:
  std::string path_;
};

// The registration page address shipped with the launcher.
inline constexpr std::string_view kBuiltInRegistrationAddress = "https://account.corvane.example/register";

// The registration address: "url?c=c&bar=bar" from sp.ini when its "ok" flag is set and all three
// are present, else the built-in address.
std::string ComposeRegistrationAddress(std::string_view sp_ini_path);

}  // namespace corvane
