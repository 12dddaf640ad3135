/*
 * Tests THttpHeader, which holds both a request being built and a response head being parsed. On
 * the request side, SetRequest splits a URL into Host, Port and Path and adds the default headers,
 * and BuildText puts them on the wire; a refused URL leaves Port 0 and no headers. On the response
 * side, ResetStatus followed by one ParseLine per line fills the version, status, headers, lengths
 * and a range fault, which the parameterized cases sum up with Summary. ResetForResponse clears a
 * parsed head before the next response but keeps the URL and RangeStart, and SetHeader and
 * SetRange keep their derived fields in step with the header pairs.
 */
#include "net/http/http_header.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace corvane {
namespace {

// The headers SetRequest adds after Host, in this order, for every accepted URL.
constexpr const char* kDefaults =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.0; Trident/4.0)\r\n"
    "Accept-Language: zh-cn\r\n"
    "Accept-Encoding: gzip, deflate\r\n"
    "Accept: */*\r\n"
    "Connection: close\r\n";

// A port of 0 marks a URL that must be refused; for those rows only Port, Url and the empty header
// list are checked.
struct RequestCase {
  const char* url;
  std::string wire;
  std::string host;
  int32_t port;
  std::string path;
};

TEST(HttpRequest, GoesOnTheWireByteForByte) {
  // The rows show that port 80 is left out of Host, that a non-numeric port falls back to 80, that
  // the scheme is matched without case, that user:pw becomes an Authorization header placed before
  // Host, that a leading space is refused while trailing blanks and CR LF are trimmed, that "~" is
  // sent as %7E and later backslashes as %5C, and that Path keeps the text before it is escaped.
  const std::vector<RequestCase> cases = {
      {"http://update.example/patch/a.zip", std::string("GET /patch/a.zip HTTP/1.1\r\nHost: update.example\r\n") + kDefaults + "\r\n",
       "update.example", 80, "/patch/a.zip"},
      {"http://h:8080/patch/a b.zip?x=1",
       std::string("GET /patch/a%20b.zip?x=1 HTTP/1.1\r\nHost: h:8080\r\n") + kDefaults + "\r\n", "h", 8080,
       "/patch/a b.zip?x=1"},
      {"http://user:pw@h/a",
       std::string("GET /a HTTP/1.1\r\nAuthorization: Basic dXNlcjpwdw==\r\nHost: h\r\n") + kDefaults + "\r\n", "h",
       80, "/a"},
      {"http://u:p@h:81/", std::string("GET / HTTP/1.1\r\nAuthorization: Basic dTpw\r\nHost: h:81\r\n") + kDefaults + "\r\n",
       "h", 81, "/"},
      {"http://h", std::string("GET / HTTP/1.1\r\nHost: h\r\n") + kDefaults + "\r\n", "h", 80, "/"},
      {"HTTP://h//x/~y", std::string("GET /x/%7Ey HTTP/1.1\r\nHost: h\r\n") + kDefaults + "\r\n", "h", 80, "/x/~y"},
      {"hTtP://h:80/x", std::string("GET /x HTTP/1.1\r\nHost: h\r\n") + kDefaults + "\r\n", "h", 80, "/x"},
      {"http://h:port/x", std::string("GET /x HTTP/1.1\r\nHost: h\r\n") + kDefaults + "\r\n", "h", 80, "/x"},
      {" http://h/x", "", "", 0, ""},
      {"http://h\\dir\\f.txt", std::string("GET /dir%5Cf.txt HTTP/1.1\r\nHost: h\r\n") + kDefaults + "\r\n", "h", 80,
       "/dir\\f.txt"},
      {"http://h/x \r\n", std::string("GET /x HTTP/1.1\r\nHost: h\r\n") + kDefaults + "\r\n", "h", 80, "/x"},
  };
  for (const RequestCase& c : cases) {
    THttpHeader request;
    request.SetRequest("GET", c.url);
    EXPECT_EQ(request.Port, c.port) << c.url;
    // Url keeps the given string even when the URL is refused.
    EXPECT_EQ(request.Url, c.url);
    if (c.port == 0) {
      EXPECT_TRUE(request.Headers().empty()) << c.url;
      continue;
    }
    EXPECT_EQ(request.BuildText(), c.wire) << c.url;
    EXPECT_EQ(request.Host, c.host) << c.url;
    EXPECT_EQ(request.Path, c.path) << c.url;
  }
}

TEST(HttpRequest, RefusesOtherSchemesAndMethods) {
  for (const char* url : {"https://h/a", "ftp://h/a", "http:/h/a", "http", "", "httpx://h/"}) {
    THttpHeader request;
    request.SetRequest("GET", url);
    EXPECT_EQ(request.Port, 0) << url;
    EXPECT_TRUE(request.Headers().empty()) << url;
  }
  THttpHeader request;
  request.SetRequest("GET", "http://h/a");
  // Lower-case "get" and "PUT" are ignored, so the first request's Host and Method stay in place.
  request.SetRequest("get", "http://other/b");
  request.SetRequest("PUT", "http://other/b");
  EXPECT_EQ(request.Host, "h");
  EXPECT_EQ(request.Method, "GET");
}

TEST(HttpRequest, CarriesRangeAndLaterHeadersAfterTheDefaults) {
  THttpHeader request;
  request.SetRequest("GET", "http://h/f");
  request.SetRange(100, 199);
  request.SetHeader("Cookie", "a=1");
  // Range and any later headers follow the defaults in the order they were set, with the value
  // written as "Bytes=".
  EXPECT_EQ(request.BuildText(), std::string("GET /f HTTP/1.1\r\nHost: h\r\n") + kDefaults +
                                     "Range: Bytes=100-199\r\nCookie: a=1\r\n\r\n");
  EXPECT_EQ(request.RangeStart, 100);
  EXPECT_EQ(request.RangeEnd, 199);
}

TEST(HttpRequest, RangeValuesAndTheNumbersReadBack) {
  struct Case {
    int64_t start, end;
    std::string value;
    int64_t range_end;
  };
  // An end of -1 gives the open range "Bytes=100-" and reads back as RangeEnd 0; the last row
  // shows that values above 32 bits are kept.
  for (const Case& c : std::vector<Case>{{0, 0, "Bytes=0-0", 0},
                                         {100, -1, "Bytes=100-", 0},
                                         {5000000000, 5999999999, "Bytes=5000000000-5999999999", 5999999999}}) {
    THttpHeader request;
    request.SetRange(c.start, c.end);
    EXPECT_EQ(request.GetHeader("range"), c.value);
    EXPECT_EQ(request.RangeStart, c.start);
    EXPECT_EQ(request.RangeEnd, c.range_end);
  }
}

TEST(HttpRequest, SetHeaderKeepsOnePairInTheNewSpelling) {
  THttpHeader message;
  message.SetHeader("content-length", "5");
  message.SetHeader("X-A", "1");
  message.SetHeader("Content-Length", "12");
  // The second Content-Length replaces the first pair in place (index 0) under its new spelling,
  // so there are still two pairs.
  ASSERT_EQ(message.Headers().size(), 2u);
  EXPECT_EQ(message.Headers()[0].first, "Content-Length");
  EXPECT_EQ(message.Headers()[0].second, "12");
  EXPECT_EQ(message.ContentLength, 12);
  EXPECT_EQ(message.GetHeader("CONTENT-LENGTH"), "12");
  EXPECT_EQ(message.GetHeader("missing"), "");
  message.SetHeader("Content-Location", "http://h/moved");
  // Setting Content-Location also sets Url.
  EXPECT_EQ(message.Url, "http://h/moved");
}

TEST(HttpRequest, ClearKeepsTheUrlPartsAndDropsTheRest) {
  THttpHeader request;
  request.SetRequest("GET", "http://h:81/f");
  request.SetRange(5, 9);
  request.Body = "x";
  request.Clear();
  EXPECT_TRUE(request.Headers().empty());
  // Port and the range numbers are reset, but Host, Path and Url survive Clear.
  EXPECT_EQ(request.Port, 0);
  EXPECT_EQ(request.RangeStart, 0);
  EXPECT_EQ(request.RangeEnd, 0);
  EXPECT_EQ(request.Body, "");
  EXPECT_EQ(request.Host, "h");
  EXPECT_EQ(request.Path, "/f");
  EXPECT_EQ(request.Url, "http://h:81/f");
}

struct HeadCase {
  const char* label;
  std::vector<std::string> lines;
  int64_t range_start;
  // "Version|StatusCode|StatusText|ContentLength|InstanceLength|RangeFault"
  std::string summary;
  // BuildText on a response gives only the header lines and the blank line, without the status
  // line.
  std::string header_lines;  // what BuildText gives for the response
};

// Joins the fields with '|'; an empty RangeFault leaves the string ending in '|'.
std::string Summary(const THttpHeader& response) {
  return response.Version + "|" + std::to_string(response.StatusCode) + "|" + response.StatusText + "|" +
         std::to_string(response.ContentLength) + "|" + std::to_string(response.InstanceLength) + "|" +
         response.RangeFault();
}

// Test parameter names may hold only letters, digits and '_', so every other character becomes
// '_'; "partial content" becomes "partial_content".
std::string CaseName(const ::testing::TestParamInfo<HeadCase>& info) {
  std::string name;
  for (const char c : std::string(info.param.label)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

class HttpResponseHead : public ::testing::TestWithParam<HeadCase> {};

TEST_P(HttpResponseHead, IsParsedLineByLine) {
  const HeadCase& c = GetParam();
  THttpHeader response;
  // RangeStart is set before parsing because the Content-Range start is checked against it.
  response.RangeStart = c.range_start;
  response.ResetStatus();
  for (const std::string& line : c.lines) response.ParseLine(line);
  EXPECT_EQ(Summary(response), c.summary);
  EXPECT_EQ(response.BuildText(), c.header_lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpResponseHead,
    ::testing::Values(
        HeadCase{"partial content", {"HTTP/1.1 206 Partial Content", ""}, 0, "HTTP/1.1|206|Partial Content|0|0|", "\r\n"},
        HeadCase{"code without reason", {"HTTP/1.1 200"}, 0, "HTTP/1.1|0|200|0|0|", "\r\n"},
        HeadCase{"code and blank", {"HTTP/1.1 200 ", ""}, 0, "HTTP/1.1|200||0|0|", "\r\n"},
        HeadCase{"non-numeric code", {"HTTP/1.1 2x0 OK"}, 0, "HTTP/1.1|0|OK|0|0|", "\r\n"},
        HeadCase{"empty status line", {""}, 0, "|0||0|0|", "\r\n"},
        HeadCase{"no code: next line read as status", {"garbage", "HTTP/1.1 204 No Content", "X: y"}, 0,
                 "HTTP/1.1|204|No Content|0|0|", "X: y\r\n\r\n"},
        HeadCase{"HTTP/1.0 and a long reason", {"HTTP/1.0 404 Not  Found here", "Server: x"}, 0,
                 "HTTP/1.0|404|Not  Found here|0|0|", "Server: x\r\n\r\n"},
        HeadCase{"headers and lengths", {"HTTP/1.1 200 OK", "Content-Length:  12", "X-Empty:", "Server : nginx  ", ""}, 0,
                 "HTTP/1.1|200|OK|12|0|", "Content-Length: 12\r\nX-Empty: \r\nServer: nginx  \r\n\r\n"},
        HeadCase{"continuation by blank", {"HTTP/1.1 200 OK", "X-A: 1", " more", ""}, 0, "HTTP/1.1|200|OK|0|0|",
                 "X-A: 1 more\r\n\r\n"},
        HeadCase{"continuation by colon and by a bare word", {"HTTP/1.1 200 OK", "X-A: 1", ":: two", "three", "X-B: b"}, 0,
                 "HTTP/1.1|200|OK|0|0|", "X-A: 1 two three\r\nX-B: b\r\n\r\n"},
        HeadCase{"continuation with nothing before", {"HTTP/1.1 200 OK", " lonely", ""}, 0, "HTTP/1.1|200|OK|0|0|", "\r\n"},
        HeadCase{"non-numeric length", {"HTTP/1.1 200 OK", "Content-Length: twelve"}, 0, "HTTP/1.1|200|OK|0|0|",
                 "Content-Length: twelve\r\n\r\n"},
        HeadCase{"length too large", {"HTTP/1.1 200 OK", "Content-Length: 99999999999999999999"}, 0,
                 "HTTP/1.1|200|OK|0|0|", "Content-Length: 99999999999999999999\r\n\r\n"},
        HeadCase{"last length wins", {"HTTP/1.1 200 OK", "Content-Length: 5", "content-length: 7"}, 0,
                 "HTTP/1.1|200|OK|7|0|", "content-length: 7\r\n\r\n"},
        HeadCase{"range that matches", {"HTTP/1.1 206 Partial Content", "Content-Range: bytes 100-199/5000"}, 100,
                 "HTTP/1.1|206|Partial Content|0|5000|", "Content-Range: bytes 100-199/5000\r\n\r\n"},
        HeadCase{"range with unknown part", {"HTTP/1.1 416 Range Not Satisfiable", "Content-Range: bytes */5000"}, 100,
                 "HTTP/1.1|416|Range Not Satisfiable|0|5000|", "Content-Range: bytes */5000\r\n\r\n"},
        HeadCase{"range with unknown total", {"HTTP/1.1 206 Partial Content", "Content-Range: bytes 0-0/*"}, 0,
                 "HTTP/1.1|206|Partial Content|0|0|", "Content-Range: bytes 0-0/*\r\n\r\n"},
        HeadCase{"range from another start", {"HTTP/1.1 206 Partial Content", "Content-Range: bytes 0-99/5000"}, 100,
                 "HTTP/1.1|206|Partial Content|0|5000|Content-Range Assert0<>100",
                 "Content-Range: bytes 0-99/5000\r\n\r\n"},
        HeadCase{"range without a start", {"HTTP/1.1 206 Partial Content", "Content-Range: bytes x/10"}, 3,
                 "HTTP/1.1|206|Partial Content|0|10|Content-Range Assert0<>3", "Content-Range: bytes x/10\r\n\r\n"},
        HeadCase{"range value too short", {"HTTP/1.1 206 Partial Content", "Content-Range: b"}, 0,
                 "HTTP/1.1|206|Partial Content|0|0|", "Content-Range: b\r\n\r\n"}),
    CaseName);

TEST(HttpResponse, ResetForResponseDropsTheHeadOfTheResponseBefore) {
  THttpHeader response;
  response.RangeStart = 100;
  response.Url = "http://h/a";
  for (const char* line : {"HTTP/1.1 302 Found", "Content-Length: 9", "Transfer-Encoding: chunked",
                           "Content-Encoding: gzip", "Content-Range: bytes 0-1/2"}) {
    response.ParseLine(line);
  }
  ASSERT_FALSE(response.RangeFault().empty());
  // Received is set by hand so that its reset can be checked.
  response.Received = 4;
  response.ResetForResponse();
  EXPECT_EQ(response.StatusCode, 0);
  EXPECT_TRUE(response.Headers().empty());
  EXPECT_FALSE(response.IsChunked());
  EXPECT_EQ(response.ContentCodingBits(), 0);
  EXPECT_EQ(response.ContentLength, 0);
  EXPECT_EQ(response.InstanceLength, 0);
  EXPECT_EQ(response.Received, 0);
  EXPECT_EQ(response.RangeFault(), "");
  // RangeStart and Url belong to the request being followed, so they outlive the reset.
  EXPECT_EQ(response.RangeStart, 100);
  EXPECT_EQ(response.Url, "http://h/a");
}

TEST(HttpResponse, ChunkedAndContentCodingAreReadFromTheirHeaders) {
  struct Case {
    const char* transfer;
    const char* encoding;
    bool chunked;
    int bits;
  };
  // gzip gives 47 and deflate -15, matched after trimming and without case, and any other coding
  // gives 0; chunked is true only when the whole trimmed value is "chunked", so "gzip, chunked"
  // gives false.
  for (const Case& c : std::vector<Case>{{"chunked", "gzip", true, 47},
                                         {" CHUNKED ", "Deflate", true, -15},
                                         {"gzip, chunked", "gzip ", false, 47},
                                         {"", "br", false, 0},
                                         {"Chunked", "x-gzip", true, 0}}) {
    THttpHeader response;
    response.SetHeader("Transfer-Encoding", c.transfer);
    response.SetHeader("content-encoding", c.encoding);
    EXPECT_EQ(response.IsChunked(), c.chunked) << c.transfer;
    EXPECT_EQ(response.ContentCodingBits(), c.bits) << c.encoding;
  }
}

TEST(HttpResponse, PositionIsRangeStartPlusReceived) {
  THttpHeader response;
  response.RangeStart = 1000;
  response.Received = 24;
  // 1000 + 24 = 1024.
  EXPECT_EQ(response.Position(), 1024);
}

}  // namespace
}  // namespace corvane
