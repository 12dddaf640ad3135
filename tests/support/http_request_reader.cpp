/*
 * Reads one HTTP/1.1 request from a test connection and splits its head into method, target,
 * version and headers. ReadHttpRequest collects bytes until the blank line that ends the head. It
 * keeps the head as received and has ParseHttpRequestHead fill the fields, then reads as many body
 * bytes as "Content-Length" announces, within a cap. Every header lookup, Range included, goes
 * through FindHeader, which takes the first name that matches without regard to ASCII case.
 */
#include "support/http_request_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

namespace corvane::test {
namespace {

constexpr size_t kMaxHeadBytes = 64 * 1024;
constexpr size_t kMaxBodyBytes = 16 * 1024 * 1024;
constexpr std::string_view kHeadEnd = "\r\n\r\n";

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<int64_t> Number(std::string_view text) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts a leading '-' for a signed type, so "-5" parses and is rejected by the sign
  // check. Empty text fails with an error, and "12x" fails because end stops short of the text's
  // end.
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

std::string_view NextToken(std::string_view& line) {
  // With no space, find gives npos and the token is the whole line. The min at the next step then
  // leaves line empty instead of stepping past its end.
  const size_t blank = std::min(line.find(' '), line.size());
  const std::string_view token = line.substr(0, blank);
  line.remove_prefix(std::min(blank + 1, line.size()));
  return token;
}

}  // namespace

bool SameHeaderName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

const std::string* FindHeader(const HttpHeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (SameHeaderName(key, name)) return &value;
  }
  return nullptr;
}

std::string HttpTestRequest::Header(std::string_view name) const {
  const std::string* value = FindHeader(headers, name);
  return value ? *value : std::string();
}

bool HttpTestRequest::HasHeader(std::string_view name) const { return FindHeader(headers, name) != nullptr; }

std::optional<HttpByteRange> HttpTestRequest::Range() const {
  const std::string value = Header("Range");
  const std::string_view text = value;
  constexpr std::string_view kUnit = "bytes=";
  // Worked cases: "bytes=100-199" gives first 100 and last 199. "bytes=100-" gives an open range.
  // "bytes=-500" fails because Number("") fails, and "bytes=0-1,5-6" fails because "1,5-6" is not
  // a number.
  if (text.size() < kUnit.size() || !SameHeaderName(text.substr(0, kUnit.size()), kUnit)) return std::nullopt;
  const std::string_view range_text = text.substr(kUnit.size());
  const size_t dash = range_text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::optional<int64_t> first = Number(range_text.substr(0, dash));
  if (!first) return std::nullopt;
  HttpByteRange range{*first, std::nullopt};
  const std::string_view last = range_text.substr(dash + 1);
  if (last.empty()) return range;
  range.last = Number(last);
  if (!range.last || *range.last < *first) return std::nullopt;
  return range;
}

void ParseHttpRequestHead(HttpTestRequest& request) {
  std::string_view rest = request.head;
  bool first_line = true;
  while (!rest.empty()) {
    // The head ends in "\r\n\r\n", so it ends with an empty line, and that line has no colon and
    // is skipped. Any other line without a colon is skipped the same way.
    const size_t end = std::min(rest.find("\r\n"), rest.size());
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 2, rest.size()));
    if (first_line) {
      request.method = NextToken(line);
      request.target = NextToken(line);
      request.version = line;
      first_line = false;
    } else if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
      request.headers.emplace_back(Trimmed(line.substr(0, colon)), Trimmed(line.substr(colon + 1)));
    }
  }
}

bool ReadHttpRequest(TcpTestConnection& connection, HttpTestRequest& request) {
  std::string bytes;
  size_t head_end = std::string::npos;
  // The search starts again from the beginning after each receive. bytes may already hold body
  // bytes that arrived together with the head.
  while ((head_end = bytes.find(kHeadEnd)) == std::string::npos) {
    // A head that reaches 64 KiB without its blank line fails, as does a peer that closes first.
    if (bytes.size() >= kMaxHeadBytes || !connection.ReceiveSome(bytes, kMaxHeadBytes)) return false;
  }
  const size_t body_start = head_end + kHeadEnd.size();
  request.head = bytes.substr(0, body_start);
  ParseHttpRequestHead(request);
  // A missing or unparsable "Content-Length" means no body. A larger value is cut to 16 MiB, so a
  // 20 MiB announcement reads 16 MiB.
  const size_t length = std::min(static_cast<size_t>(Number(request.Header("Content-Length")).value_or(0)), kMaxBodyBytes);
  request.body = bytes.substr(body_start, length);
  while (request.body.size() < length) {
    // If the peer stops early, the body stays short and the request still counts as read.
    if (!connection.ReceiveSome(request.body, length)) break;
  }
  return true;
}

}  // namespace corvane::test
