#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

// One HTTP/1.1 message head: an outgoing request (method, URL, headers, optional body) or an
// incoming response head (status line, headers and the numbers taken from them). Used by one
// thread at a time.
//
// Texts are 8-bit (code page 936). Header names compare without regard to ASCII letter case.
class THttpHeader {
public:
  using HeaderPair = std::pair<std::string, std::string>;

  // Fields that a request or response carries; the fetchers read and set them directly.
  std::string Version = "HTTP/1.1";
  std::string Host;  // without user information and port
  int32_t Port = 0;  // 0: no usable URL, the request cannot be sent
  std::string Url;   // as given to SetRequest; a response's "Content-Location" replaces it
  std::string Method;
  std::string Path;  // "/" and what follows the host, query included
  std::string Body;  // sent after the head when not empty
  int64_t Received = 0;  // body bytes of this response delivered so far
  int64_t ContentLength = 0;
  int64_t InstanceLength = 0;  // the total after the "/" of "Content-Range"
  int64_t RangeStart = 0;
  int64_t RangeEnd = 0;  // inclusive; 0 when open
  int32_t StatusCode = 0;
  std::string StatusText;

  // Status, headers, body and numbers dropped; Version, Host, Url, Method, Path and StatusText
  // stay.
  void Clear();
  // Only "GET", "POST" and "HEAD" (exact case); other methods change nothing. BuildText writes a
  // request line for GET and POST only.
  void SetRequest(std::string_view method, std::string_view url);
  // Takes Host, Port and Path from an "http://" URL (any letter case) and adds "Authorization"
  // (user information), "Host" and the default headers. Any other scheme leaves Port 0.
  void SetUrl(std::string_view url);

  // Replaces the value of the first pair of that name (which takes the new spelling) or appends
  // a pair, then interprets "Content-Location", "Content-Length", "Range" and "Content-Range".
  void SetHeader(std::string_view name, std::string value);
  // The value of the first pair of that name, or empty.
  std::string GetHeader(std::string_view name) const;
  // Drops every pair of that name.
  void RemoveHeader(std::string_view name);
  const HeaderPair* LastHeader() const { return headers_.empty() ? nullptr : &headers_.back(); }
  const std::vector<HeaderPair>& Headers() const { return headers_; }
  // "Range: Bytes=start-end", or "Bytes=start-" when end < 0.
  void SetRange(int64_t start, int64_t end);

  // The request line (GET and POST only), each header as "name: value" and the closing empty
  // line, every line ended by CR LF. For a response: its header lines only.
  std::string BuildText() const;

  void ResetStatus();
  // Prepares the object for the next response head of the same request: status, headers and the
  // numbers taken from them go; Url, RangeStart and RangeEnd stay.
  void ResetForResponse();
  // Feeds one received head line: the status line while StatusCode is 0, then header lines and
  // their continuations. The empty line that ends a head changes nothing.
  void ParseLine(std::string line);

  // A "Content-Range" whose first byte is not RangeStart makes the response unusable; this holds
  // "Content-Range Assert<first><><RangeStart>" then, else nothing.
  const std::string& RangeFault() const { return range_fault_; }

  bool IsChunked() const;
  // Window bits for inflating the body: 47 for "gzip" (zlib or gzip wrapper, detected), -15 for
  // "deflate" (raw deflate stream), 0 for anything else (no decoding).
  int ContentCodingBits() const;
  // The file offset at which the next body byte of this response belongs.
  int64_t Position() const { return RangeStart + Received; }

private:
  HeaderPair* FindHeader(std::string_view name);
  const HeaderPair* FindHeader(std::string_view name) const;
  void InterpretHeader(std::string_view name, std::string_view value);
  void InterpretRange(std::string_view value);
  void InterpretContentRange(std::string_view value);
  void ParseStatusLine(std::string line);

  std::vector<HeaderPair> headers_;
  std::string range_fault_;
};

}  // namespace corvane
