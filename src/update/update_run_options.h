#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "net/probe/udp_dns_lookup.h"
#include "platform/p256_signature.h"
#include "update/dns_servers.h"

namespace corvane {

struct TCheckedInstallation;

// How long a round of the mirror probe waits for its first useful report.
inline constexpr uint32_t kProbeWaitMs = 10000;

// What an update run takes from its surroundings besides the window's creation parameters. The
// defaults are the launcher's; tests replace every network target with a loopback one.
struct UpdateRunOptions {
  // The installation (code page 936); empty: the folder of the running program.
  std::string launcher_folder;
  // launcher.dat [Main] "Domain": the host name of the update servers.
  std::string host_name;
  // Asked, in order, when the system resolver yields no usable update server.
  std::vector<DnsServerAddress> dns_servers = PublicDnsServers();
  DnsLookupOptions dns_lookup;
  // The system resolver: empties the list, then fills it with the host's IPv4 addresses.
  std::function<void(const std::string& host, std::vector<std::string>& list)> host_addresses;
  uint32_t probe_wait_ms = kProbeWaitMs;
  // Where the run sends what the launcher sends to the debugger: every log line and every
  // chosen mirror address. May be empty; called from the run's and the downloads' threads.
  std::function<void(const std::string& text)> debug_output;
  // Told why, when the run log ErrorLog.txt cannot be written at the run's end (code page 936).
  // May be empty; called on the thread that destroys the run.
  std::function<void(const std::string& reason)> log_not_written;
  // launcher.dat [Main] "UpdateKey": when set, the run accepts a manifest only with the statement
  // beside it that this key signed (see statement_check.h), and the full package's description
  // only when that statement names it.
  std::optional<P256PublicKey> update_key;
  // The time now in seconds since 1970 (UTC), for the statement's expiry; empty: the system's.
  std::function<int64_t()> unix_time;
  // What the check run before this one read (TUpdateThread::TakeCheckedInstallation), taken by
  // this run where it still holds; empty: everything is read afresh.
  std::shared_ptr<TCheckedInstallation> earlier_check;
};

// The options of a run in folder configured by its launcher.dat: "Domain", "DnsServers" when
// present (see ParseDnsServers; an empty value keeps the public resolvers) and "UpdateKey" when
// present. Nothing, with problem set to a sentence, when "DnsServers" or "UpdateKey" cannot be
// read: a key that does not read must not let unsigned trees through.
std::optional<UpdateRunOptions> RunOptionsFor(const std::string& folder, const LauncherSettings& settings,
                                              std::string& problem);

}  // namespace corvane
