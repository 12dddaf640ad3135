/*
 * Builds scripted responses for the test server: plain text, redirects, and whole or partial
 * content. ServeFolder gives a handler that maps the request target to a file under root through
 * FileContent. It then passes the file's bytes to ContentResponse, which applies the request's
 * "Range" when the options honour ranges and appends "Last-Modified" and the extra headers.
 * SetHeader changes a response after it is built.
 */
#include "support/http_test_responses.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "support/http_request_reader.h"

namespace corvane::test {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> PercentDecoded(std::string_view text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    // A '%' needs two more characters. For "a%2" (size 3) the '%' is at i=1, and i+2=3 fails the
    // check.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexDigit(text[i + 1]);
    const int low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // Worked case: "%2F" gives 2*16+15 = 47, which is '/'.
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return decoded;
}

std::optional<std::string> FileContent(const std::string& root, const std::string& target) {
  // "/a/b.txt?x=1" gives "/a/b.txt". Without a '?', find gives npos and substr keeps the whole
  // target.
  const std::string_view path = std::string_view(target).substr(0, target.find('?'));
  if (path.empty() || path.front() != '/') return std::nullopt;
  const std::optional<std::string> relative = PercentDecoded(path.substr(1));
  if (!relative || relative->empty()) return std::nullopt;
  // The check runs after decoding, so "%2e%2e" and "..%2F" are split into parts and caught as
  // "..".
  for (const auto& part : std::filesystem::path(*relative)) {
    if (part == "..") return std::nullopt;
  }
  // UTF-8 names: a narrow path goes through the ANSI code page on Windows.
  const std::string name = root + *relative;
  const std::filesystem::path file(std::u8string(name.begin(), name.end()));
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(file, error);
  // A missing file sets error, and is_regular_file turns away directories.
  if (error || !std::filesystem::is_regular_file(file)) return std::nullopt;
  // One sized read: the sanitizer builds run the server many times slower byte by byte, so that a
  // large file's answer could take longer than the client waits for a response's head.
  std::string content(static_cast<size_t>(size), '\0');
  std::ifstream in(file, std::ios::binary);
  if (!in.read(content.data(), static_cast<std::streamsize>(content.size()))) return std::nullopt;
  return content;
}

}  // namespace

HttpTestResponse TextResponse(std::string body, int status, std::string reason) {
  HttpTestResponse response;
  response.status = status;
  response.reason = std::move(reason);
  response.body = std::move(body);
  return response;
}

HttpTestResponse RedirectResponse(int status, std::string location, std::string cookie) {
  // Every status other than 301 gets the reason "Found".
  HttpTestResponse response = TextResponse({}, status, status == 301 ? "Moved Permanently" : "Found");
  response.headers.emplace_back("Location", std::move(location));
  if (!cookie.empty()) response.headers.emplace_back("Set-Cookie", std::move(cookie));
  return response;
}

HttpTestResponse ContentResponse(std::string_view content, const HttpTestRequest& request,
                                 const ContentOptions& options) {
  // When ranges are ignored, range stays empty and the full content goes out as 200.
  const std::optional<HttpByteRange> range = options.ranges == RangeSupport::kHonour ? request.Range() : std::nullopt;
  // Copies only the bytes it sends.
  HttpTestResponse response = TextResponse(range ? std::string() : std::string(content));
  const int64_t size = static_cast<int64_t>(content.size());
  if (options.ranges == RangeSupport::kHonour) {
    response.headers.emplace_back("Accept-Ranges", "bytes");
    if (range) {
      if (range->first >= size) {
        // Reassigning the response also drops the "Accept-Ranges" added above.
        response = TextResponse({}, 416, "Requested Range Not Satisfiable");
        response.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
      } else {
        // The end is clamped to the last byte. For 10 bytes, "bytes=5-99" gives last 9, a 5-byte
        // body and "bytes 5-9/10".
        const int64_t last = std::min(range->last.value_or(size - 1), size - 1);
        response.status = 206;
        response.reason = "Partial Content";
        response.body = content.substr(static_cast<size_t>(range->first), static_cast<size_t>(last - range->first + 1));
        response.headers.emplace_back("Content-Range", "bytes " + std::to_string(range->first) + "-" +
                                                           std::to_string(last) + "/" + std::to_string(size));
      }
    }
  }
  if (!options.last_modified.empty()) response.headers.emplace_back("Last-Modified", options.last_modified);
  // Extra headers come after "Last-Modified", in their own order.
  response.headers.insert(response.headers.end(), options.extra_headers.begin(), options.extra_headers.end());
  return response;
}

HttpTestServer::Handler ServeFolder(std::string root, ContentOptions options) {
  return [root = std::move(root), options = std::move(options)](const HttpTestRequest& request) {
    const std::optional<std::string> content = FileContent(root, request.target);
    if (!content) return TextResponse("not found", 404, "Not Found");
    return ContentResponse(*content, request, options);
  };
}

void SetHeader(HttpTestResponse& response, std::string_view name, std::string value) {
  for (auto& header : response.headers) {
    // Only the first match is replaced; later headers of the same name stay.
    if (SameHeaderName(header.first, name)) {
      header.second = std::move(value);
      return;
    }
  }
  response.headers.emplace_back(std::string(name), std::move(value));
}

}  // namespace corvane::test
