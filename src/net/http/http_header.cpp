#include "net/http/http_header.h"

#include <algorithm>
#include <charconv>

#include "base/text_helpers.h"
#include "net/http/url_helpers.h"
#include "platform/ini_document.h"

namespace corvane {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kSchemePrefix = "HTTP://";
constexpr int32_t kDefaultPort = 80;
constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.0; Trident/4.0)";

// A signed decimal that fits 64 bits, blanks around it allowed; 0 for anything else.
int64_t Int64Value(std::string_view text) {
  text = TrimBlanks(text);
  // from_chars rejects a leading '+', so it is removed here; "+-5" is refused rather than read as
  // -5.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return 0;
  }
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing garbage or a value out of range yields 0; for example, "12x" gives 0.
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

// The same for a TCP port and a status code.
int32_t Int32Value(std::string_view text, int32_t fallback) {
  text = TrimBlanks(text);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // For example, "8080" gives 8080, while "", "80a" or a value beyond 32 bits gives the fallback.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return fallback;
  return value;
}

bool StartsWithSchemeIgnoringCase(std::string_view url) {
  if (url.size() < kSchemePrefix.size()) return false;
  std::string head(url.substr(0, kSchemePrefix.size()));
  // Only the four letters of the scheme are folded; "://" must stand as it is.
  for (size_t i = 0; i < 4; ++i) head[i] = static_cast<char>(head[i] & ~0x20);
  return head == kSchemePrefix;
}

// Trims control characters and blanks, as a URL typed or stored with line ends may carry them.
std::string_view TrimControls(std::string_view text) {
  // The byte is read as unsigned, so bytes from 0x80 up (code page 936 text) are kept.
  const auto is_control = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && is_control(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_control(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

void THttpHeader::Clear() {
  StatusCode = 0;
  headers_.clear();
  Body.clear();
  Received = 0;
  ContentLength = 0;
  InstanceLength = 0;
  RangeStart = 0;
  RangeEnd = 0;
  Port = 0;
  range_fault_.clear();
}

void THttpHeader::SetRequest(std::string_view method, std::string_view url) {
  if (method != "GET" && method != "POST" && method != "HEAD") return;
  // Clear keeps Host and Path; when SetUrl then refuses the URL, they keep their old values but
  // Port is 0.
  Clear();
  Method = std::string(method);
  SetUrl(url);
  // Url is set after SetUrl and is the URL as given, with control characters and blanks still in
  // it.
  Url = std::string(url);
}

void THttpHeader::SetUrl(std::string_view url) {
  if (!StartsWithSchemeIgnoringCase(url)) return;
  std::string rest(TrimControls(url.substr(kSchemePrefix.size())));
  std::string host_part = CutAtAny(rest, "/\\");
  // When the cut yields nothing, the whole rest is taken as the host and the path becomes "/".
  if (host_part.empty()) {
    host_part = std::move(rest);
    rest.clear();
  }
  Host = std::move(host_part);
  Path = "/" + rest;
  const std::string user_information = CutAtAny(Host, "@");
  // User information before "@" is sent Base64-encoded as Basic authorization.
  if (!user_information.empty()) SetHeader("Authorization", "Basic " + Base64Text(user_information));
  const std::string port_text = CutAtLastAny(Host, ":");
  // A port text that is missing or not a number gives port 80.
  Port = Int32Value(port_text, kDefaultPort);
  // For example, "u:p@host:8080" gives Host "host", Port 8080 and a "Host: host:8080" header; port
  // 80 is left out.
  SetHeader("Host", Port == kDefaultPort ? Host : Host + ":" + std::to_string(Port));
  SetHeader("User-Agent", kUserAgent);
  SetHeader("Accept-Language", "zh-cn");
  SetHeader("Accept-Encoding", "gzip, deflate");
  SetHeader("Accept", "*/*");
  SetHeader("Connection", "close");
}

THttpHeader::HeaderPair* THttpHeader::FindHeader(std::string_view name) {
  for (HeaderPair& pair : headers_) {
    if (SameTextAscii(pair.first, name)) return &pair;
  }
  return nullptr;
}

const THttpHeader::HeaderPair* THttpHeader::FindHeader(std::string_view name) const {
  for (const HeaderPair& pair : headers_) {
    if (SameTextAscii(pair.first, name)) return &pair;
  }
  return nullptr;
}

void THttpHeader::RemoveHeader(std::string_view name) {
  std::erase_if(headers_, [name](const HeaderPair& pair) { return SameTextAscii(pair.first, name); });
}

void THttpHeader::SetHeader(std::string_view name, std::string value) {
  HeaderPair* pair = FindHeader(name);
  if (pair == nullptr) {
    headers_.emplace_back(std::string(name), std::move(value));
    // The pointer is taken after emplace_back, so a reallocation cannot leave it dangling.
    pair = &headers_.back();
  } else {
    pair->first = std::string(name);
    pair->second = std::move(value);
  }
  // Every header that is set, sent or received, updates the numbers derived from it.
  InterpretHeader(pair->first, pair->second);
}

std::string THttpHeader::GetHeader(std::string_view name) const {
  const HeaderPair* pair = FindHeader(name);
  return pair == nullptr ? std::string() : pair->second;
}

void THttpHeader::InterpretHeader(std::string_view name, std::string_view value) {
  if (SameTextAscii(name, "Content-Location")) {
    Url = std::string(value);
  } else if (SameTextAscii(name, "Content-Length")) {
    ContentLength = Int64Value(value);
  } else if (SameTextAscii(name, "Range")) {
    InterpretRange(value);
  } else if (SameTextAscii(name, "Content-Range")) {
    InterpretContentRange(value);
  }
}

void THttpHeader::InterpretRange(std::string_view value) {
  // "Bytes=" is skipped unread.
  std::string range(value.substr(std::min<size_t>(value.size(), 6)));
  const std::string start = CutAtAny(range, "-");
  RangeStart = Int64Value(start);
  // For example, "Bytes=100-199" gives 100 and 199, while "Bytes=100-" gives RangeEnd 0, meaning
  // open.
  RangeEnd = Int64Value(range);
}

void THttpHeader::InterpretContentRange(std::string_view value) {
  // "bytes " is skipped unread.
  std::string range(value.substr(std::min<size_t>(value.size(), 6)));
  // For example, "bytes 100-199/1000" sets InstanceLength to 1000 and leaves "100-199".
  const std::string total = CutAtLastAny(range, "/\\");
  InstanceLength = Int64Value(total);
  // "*" carries only the total, so there is nothing to check against RangeStart.
  if (range == "*") return;
  const int64_t first = Int64Value(CutAtAny(range, "-"));
  // Only the first fault is kept; ResetForResponse clears it for the next head.
  if (first != RangeStart && range_fault_.empty()) {
    range_fault_ = "Content-Range Assert" + std::to_string(first) + "<>" + std::to_string(RangeStart);
  }
}

void THttpHeader::SetRange(int64_t start, int64_t end) {
  std::string value = "Bytes=" + std::to_string(start) + "-";
  if (end >= 0) value += std::to_string(end);
  SetHeader("Range", std::move(value));
}

std::string THttpHeader::BuildText() const {
  std::string text;
  // HEAD gets no request line, and a response head gets none either, since Method is then
  // unchanged by parsing.
  if (Method == "GET" || Method == "POST") {
    text.append(Method).append(" ").append(PercentEncode(Path, false)).append(" ").append(Version).append(kCrLf);
  }
  for (const HeaderPair& pair : headers_) text.append(pair.first).append(": ").append(pair.second).append(kCrLf);
  text.append(kCrLf);
  return text;
}

void THttpHeader::ResetStatus() {
  StatusCode = 0;
  StatusText.clear();
}

void THttpHeader::ResetForResponse() {
  ResetStatus();
  headers_.clear();
  Received = 0;
  ContentLength = 0;
  InstanceLength = 0;
  range_fault_.clear();
}

void THttpHeader::ParseStatusLine(std::string line) {
  Version = CutAtAny(line, " ");
  // For example, "HTTP/1.1 404 Not Found" gives Version "HTTP/1.1", code 404 and text "Not Found".
  // A code that does not parse leaves 0, so the next line is again read as a status line.
  StatusCode = Int32Value(CutAtAny(line, " "), 0);
  StatusText = std::move(line);
}

void THttpHeader::ParseLine(std::string line) {
  if (StatusCode == 0) {
    ParseStatusLine(std::move(line));
    return;
  }
  // The empty line that ends the head.
  if (line.empty()) return;
  std::string name = CutAtAny(line, ": ");
  if (!name.empty()) {
    SetHeader(name, std::move(line));
    return;
  }
  // A continuation of the previous header; the cut has dropped its leading colons and blanks.
  if (headers_.empty()) return;
  headers_.back().second.append(" ").append(line);
}

bool THttpHeader::IsChunked() const { return SameTextAscii(TrimSpaces(GetHeader("Transfer-EnCoding")), "Chunked"); }

int THttpHeader::ContentCodingBits() const {
  const std::string coding = TrimSpaces(GetHeader("Content-Encoding"));
  // The numbers are zlib window bits: 47 detects a zlib or gzip wrapper, and -15 means a raw
  // deflate stream.
  if (SameTextAscii(coding, "gzip")) return 47;
  if (SameTextAscii(coding, "deflate")) return -15;
  return 0;
}

}  // namespace corvane
