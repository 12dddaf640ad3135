/*
 * Sends one DNS query over UDP to a server named by a dotted IPv4 address. It prints the outcome
 * as tab-separated lines: a "result" line with the code and its name, then one "record" line per
 * answer. RunDnsCommand checks every argument before it builds the TUDPDnsLookup, so a bad port or
 * type sends nothing. The exit code is kExitOk only when the lookup answered.
 */
#include "corvane/dns_command.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "corvane/command_line.h"
#include "corvane/commands.h"
#include "corvane/printable_text.h"
#include "net/probe/dns_answer.h"
#include "net/probe/udp_dns_lookup.h"
#include "platform/codepage.h"
#include "platform/ini_document.h"
#include "platform/udp_socket.h"

namespace corvane::tool {
namespace {

constexpr const char* kUsage =
    "usage: corvane dns SERVER HOST [--port N] [--type T]\n"
    "  SERVER  dotted IPv4 address of the DNS server to ask\n"
    "  --port  its UDP port (53)\n"
    "  --type  record type: A, NS, CNAME, SOA, PTR, MX, TXT, AAAA, SRV or a number (A)\n";

struct RecordType {
  std::string_view name;
  uint16_t value;
};

// Names are tried first with SameTextAscii; any other text must be a number.
constexpr RecordType kRecordTypes[] = {{"A", 1},   {"NS", 2},  {"CNAME", 5},  {"SOA", 6}, {"PTR", 12},
                                       {"MX", 15}, {"TXT", 16}, {"AAAA", 28}, {"SRV", 33}};

std::optional<uint16_t> ParseRecordType(const std::string& text) {
  for (const RecordType& type : kRecordTypes) {
    if (SameTextAscii(text, type.name)) return type.value;
  }
  const std::optional<unsigned long long> number = ParseCount(text);
  // Refuses 0 and anything over 65535 so the value fits uint16_t: "99" gives 99, "65536" gives
  // nothing.
  if (!number || *number == 0 || *number > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(*number);
}

std::optional<uint16_t> ParsePort(const std::string& text) {
  const std::optional<unsigned long long> number = ParseCount(text);
  if (!number || *number == 0 || *number > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(*number);
}

const char* ResultName(int result) {
  switch (result) {
    case kDnsAnswered:
      return "answered";
    case kDnsNoAnswer:
      return "no answer";
    case kDnsCannotSend:
      return "query not sent";
    case kDnsNoSocket:
      return "no socket";
  }
  // A code outside the four named ones prints as "unknown" instead of failing.
  return "unknown";
}

int Usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "corvane dns: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

}  // namespace

int RunDnsCommand(const std::vector<std::string>& args) {
  const CommandLine line(args, {"port", "type"});
  if (!line.ok()) return Usage(line.error());
  // An empty problem prints only the usage text.
  if (line.positional().size() != 2) return Usage("");
  const std::string& server = line.positional()[0];
  // Only an address the user names is asked: no resolver is looked up or built in.
  if (!ParseDottedIpv4(server)) return Usage("SERVER must be a dotted IPv4 address");
  DnsLookupOptions options;
  // Value returns the last --port given, so a later one overrides an earlier one.
  if (const std::optional<std::string> port = line.Value("port")) {
    const std::optional<uint16_t> value = ParsePort(*port);
    if (!value) return Usage("--port takes a number from 1 to 65535");
    options.port = *value;
  }
  // Without --type the query asks for type 1, "A" in kRecordTypes.
  uint16_t type = 1;
  if (const std::optional<std::string> text = line.Value("type")) {
    const std::optional<uint16_t> value = ParseRecordType(*text);
    if (!value) return Usage("unknown record type " + *text);
    type = *value;
  }
  TUDPDnsLookup lookup(options);
  std::vector<std::string> results;
  const int result = lookup.Lookup(server, Utf8ToAnsi(line.positional()[1]), results, type);
  std::printf("result\t%d\t%s\n", result, ResultName(result));
  // Each record is converted to UTF-8 and has its control bytes escaped, so it stays on one line.
  for (const std::string& text : results) std::printf("record\t%s\n", PrintableText(AnsiToUtf8(text)).c_str());
  return result == kDnsAnswered ? kExitOk : kExitFailed;
}

}  // namespace corvane::tool
