/*
 * Builds the options of an update run from a folder's launcher.dat settings: the folder and Domain
 * are copied, and UpdateKey and DnsServers are parsed only when they are not blank. A value that
 * does not parse gives no options, with problem set to a sentence that quotes the value.
 */
#include "update/update_run_options.h"

#include "manifest/update_key.h"
#include "platform/ini_document.h"

namespace corvane {

std::optional<UpdateRunOptions> RunOptionsFor(const std::string& folder, const LauncherSettings& settings,
                                              std::string& problem) {
  UpdateRunOptions options;
  options.launcher_folder = folder;
  options.host_name = settings.Domain;
  if (!TrimBlanks(settings.UpdateKey).empty()) {
    options.update_key = ParsePublicKeyText(settings.UpdateKey);
    if (!options.update_key) {
      problem = "launcher.dat [Main] UpdateKey is not a public key as corvane keygen prints it (p256: and 130 "
                "hexadecimal digits): " + settings.UpdateKey;
      return std::nullopt;
    }
  }
  // A blank DnsServers keeps the public resolvers that UpdateRunOptions sets by default.
  if (TrimBlanks(settings.DnsServers).empty()) return options;
  std::optional<std::vector<DnsServerAddress>> servers = ParseDnsServers(settings.DnsServers);
  if (!servers) {
    problem =
        "launcher.dat [Main] DnsServers is neither \"none\" nor a list of dotted IPv4 addresses "
        "with optional \":port\": " +
        settings.DnsServers;
    return std::nullopt;
  }
  options.dns_servers = std::move(*servers);
  return options;
}

}  // namespace corvane
