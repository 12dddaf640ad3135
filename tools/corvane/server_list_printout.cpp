/*
 * Writes a server list as one line per record: the recommended servers, then the zones, then the
 * default server's id or "none", and last the local network address. Each text field is converted
 * to UTF-8 and passed through PrintableText, so a tab or line break inside a name is escaped and
 * cannot split a field or a record.
 */
#include "corvane/server_list_printout.h"

#include "corvane/printable_text.h"
#include "platform/codepage.h"
#include "platform/host_address.h"
#include "platform/udp_socket.h"

namespace corvane::tool {
namespace {

// Each field appends "\tkey=value" after the list name. Name and Alias come from wide strings,
// while Ip and PatchUrl come from code page text; the numbers are written with std::to_string.
std::string ServerLine(const char* list_name, const TServerInfo& server) {
  std::string line = list_name;
  const auto field = [&line](const char* key, const std::string& value) {
    line += '\t';
    line += key;
    line += '=';
    line += value;
  };
  field("name", PrintableText(WideToUtf8(server.Name)));
  field("alias", PrintableText(WideToUtf8(server.Alias)));
  field("ip", PrintableText(AnsiToUtf8(server.Ip)));
  field("port", std::to_string(server.Port));
  field("id", std::to_string(server.Id));
  field("recommend", std::to_string(server.Recommend));
  field("default", std::to_string(server.DefaultFlag));
  field("version", std::to_string(server.Version));
  field("patchurl", PrintableText(AnsiToUtf8(server.PatchUrl)));
  return line;
}

}  // namespace

void PrintServerList(const TServerList& config, std::FILE* out) {
  for (const auto& server : config.Recommended()) {
    std::fprintf(out, "%s\n", ServerLine("recommended", *server).c_str());
  }
  for (const auto& server : config.Zones()) std::fprintf(out, "%s\n", ServerLine("zone", *server).c_str());
  const TServerInfo* default_server = config.DefaultServer();
  if (default_server) {
    std::fprintf(out, "default\tid=%d\n", default_server->Id);
  } else {
    std::fprintf(out, "default\tnone\n");
  }
  // Signed, as the game's command line carries it.
  const uint32_t local_net = config.LocalNetAddress();
  // The same value is printed twice: once as a signed integer, then as a dotted IPv4 address after
  // NetworkOrderValue.
  std::fprintf(out, "localnet\t%d\t%s\n", static_cast<int32_t>(local_net),
               DottedIpv4Text(NetworkOrderValue(local_net)).c_str());
}

}  // namespace corvane::tool
