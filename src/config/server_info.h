#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace corvane {

// One game server of the server list. Latency and ProbePending are written by the echo probe's
// thread while the window's thread reads them; a copy takes their values of the moment.
struct TServerInfo {
  TServerInfo() = default;
  TServerInfo(const TServerInfo& other) { *this = other; }
  TServerInfo& operator=(const TServerInfo& other);

  std::u16string Name;
  // Passed to the game as the server name; the name when the list gives none.
  std::u16string Alias;
  // Dotted IPv4 when the list's text resolved, otherwise the text as given (code page 936).
  std::string Ip;
  int32_t Port = 0;
  int32_t Id = 0;
  // Last measured round trip in milliseconds; -1 while unknown.
  std::atomic<int32_t> Latency{0};
  // MsTicks when the last probe was sent.
  uint32_t ProbeSentTick = 0;
  // A probe was sent and its reply has not come.
  std::atomic<bool> ProbePending{false};
  // 2: a recommended server.
  uint8_t Recommend = 0;
  int32_t DefaultFlag = 0;
  // Client build to start for this server.
  int32_t Version = 0;
  // Base address of this server's zone update; empty: the common one.
  std::string PatchUrl;
};

inline TServerInfo& TServerInfo::operator=(const TServerInfo& other) {
  if (this == &other) return *this;
  Name = other.Name;
  Alias = other.Alias;
  Ip = other.Ip;
  Port = other.Port;
  Id = other.Id;
  Latency.store(other.Latency.load());
  ProbeSentTick = other.ProbeSentTick;
  ProbePending.store(other.ProbePending.load());
  Recommend = other.Recommend;
  DefaultFlag = other.DefaultFlag;
  Version = other.Version;
  PatchUrl = other.PatchUrl;
  return *this;
}

}  // namespace corvane
