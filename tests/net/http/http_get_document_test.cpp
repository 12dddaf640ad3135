/*
 * Tests THttpGetDocument against local servers that script each response. They cover body framings
 * and content codings, the exact bytes of a request, connecting to a given address while naming
 * the URL's host, failures reported through ErrorText and FailureReason, Content-Range checks,
 * redirects and their limit, cut and oversized bodies, damaged compressed data, and ending a Get
 * by watchdog, Abort or destruction. HttpTestServer answers each request through a handler, while
 * LoopbackTcpServer runs a raw script that controls how the response bytes are split. Each case
 * builds a fresh server and fetcher, and most failure cases also check that Document is empty.
 */
#include "net/http/http_get_document.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/deflate_bytes.h"
#include "support/http_request_reader.h"
#include "support/http_test_responses.h"
#include "support/http_test_server.h"
#include "support/test_content.h"
#include "support/loopback_tcp_server.h"
#include "support/other_host_http_server.h"
#include "support/stalled_listener.h"

namespace corvane {
namespace {

using test::BodyFraming;
using test::HttpTestRequest;
using test::HttpTestResponse;
using test::HttpTestServer;
using test::TextResponse;

// How long the abort and destruction tests wait for the server to see the request before they give
// up.
constexpr uint32_t kRequestWaitMs = 10000;

// A handler that ignores the request and returns the same response every time.
HttpTestServer::Handler Always(HttpTestResponse response) {
  return [response](const HttpTestRequest&) { return response; };
}

// Takes and returns the response by value so that calls can wrap each other, as in
// WithHeader(Chunked(...), ...).
HttpTestResponse WithHeader(HttpTestResponse response, std::string name, std::string value) {
  response.headers.emplace_back(std::move(name), std::move(value));
  return response;
}

// Starts from TextResponse and switches only its framing to chunked with the given chunk_size.
HttpTestResponse Chunked(std::string body, size_t chunk_size) {
  HttpTestResponse response = TextResponse(std::move(body));
  response.framing = BodyFraming::kChunked;
  response.chunk_size = chunk_size;
  return response;
}

// One table row: a label for failure messages, the response the server sends, and the document Get
// must deliver.
struct BodyCase {
  const char* label;
  HttpTestResponse response;
  std::string document;
};

TEST(HttpGetDocument, DeliversTheDecodedBodyOfEveryFramingAndCoding) {
  const std::string text = "{\"File\":\"data\\\\a.pak\"}";
  const std::string big = test::PatternBytes(50000);
  // "GZIP" in upper case shows that the coding name is matched without case, "zlib as gzip" shows
  // that a zlib-wrapped body labelled gzip is accepted, and "identity" passes the body through
  // unchanged.
  const std::vector<BodyCase> cases = {
      {"length", TextResponse(text), text},
      {"long length", TextResponse(big), big},
      {"chunked", Chunked(text, 5), text},
      {"chunked long", Chunked(big, 20000), big},
      {"no length", WithHeader(TextResponse(""), "X-Nothing", "1"), ""},
      {"gzip", WithHeader(TextResponse(test::GzipBytes(big)), "Content-Encoding", "gzip"), big},
      {"gzip chunked", WithHeader(Chunked(test::GzipBytes(text), 7), "Content-Encoding", "GZIP"), text},
      {"zlib as gzip", WithHeader(TextResponse(test::ZlibBytes(text)), "Content-Encoding", "gzip"), text},
      {"deflate", WithHeader(TextResponse(test::RawDeflateBytes(big)), "Content-Encoding", "deflate"), big},
      {"identity", WithHeader(TextResponse(text), "Content-Encoding", "identity"), text},
  };
  for (const BodyCase& c : cases) {
    HttpTestServer server(Always(c.response));
    THttpGetDocument fetch;
    EXPECT_TRUE(fetch.Get(server.Url("/update.json"), "")) << c.label << ": " << fetch.FailureReason();
    EXPECT_EQ(fetch.Document(), c.document) << c.label;
    EXPECT_EQ(fetch.ErrorText(), "") << c.label;
    // InstanceLength stays 0 because none of these responses carries a Content-Range.
    EXPECT_EQ(fetch.InstanceLength(), 0) << c.label;
  }
}

TEST(HttpGetDocument, SendsTheRequestByteForByte) {
  HttpTestServer server(Always(TextResponse("x")));
  THttpGetDocument fetch;
  const std::string port = std::to_string(server.Port());
  // Backslashes after the host are read as slashes.
  ASSERT_TRUE(fetch.Get("http://127.0.0.1:" + port + "\\patch\\\\a b.zip?x=1", "")) << fetch.FailureReason();
  const std::vector<HttpTestRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The space becomes %20, and the backslash run after "patch" becomes a single slash; the URL's
  // port is kept in Host, followed by the fixed default headers in this order.
  EXPECT_EQ(requests[0].head,
            "GET /patch/a%20b.zip?x=1 HTTP/1.1\r\n"
            "Host: 127.0.0.1:" + port + "\r\n"
            "User-Agent: Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.0; Trident/4.0)\r\n"
            "Accept-Language: zh-cn\r\n"
            "Accept-Encoding: gzip, deflate\r\n"
            "Accept: */*\r\n"
            "Connection: close\r\n"
            "\r\n");
}

TEST(HttpGetDocument, ConnectsToTheGivenAddressAndNamesTheUrlHost) {
  HttpTestServer server(Always(TextResponse("manifest")));
  THttpGetDocument fetch;
  const std::string host = "update.invalid:" + std::to_string(server.Port());
  ASSERT_TRUE(fetch.Get("http://" + host + "/update.json", "127.0.0.1")) << fetch.FailureReason();
  EXPECT_EQ(fetch.Document(), "manifest");
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(server.Requests()[0].Header("Host"), host);
}

TEST(HttpGetDocument, FailsWithoutConnectingForAUrlThatIsNotHttp) {
  // Covers another scheme, no scheme and an empty URL; the given address is not used because the
  // URL is refused first.
  for (const char* url : {"https://127.0.0.1/a", "ftp://127.0.0.1/a", "", "127.0.0.1/a"}) {
    THttpGetDocument fetch;
    EXPECT_FALSE(fetch.Get(url, "127.0.0.1")) << url;
    // No response head ever arrived, so ErrorText stays empty and only FailureReason explains the
    // failure.
    EXPECT_EQ(fetch.ErrorText(), "") << url;
    EXPECT_NE(fetch.FailureReason(), "") << url;
  }
}

TEST(HttpGetDocument, ReportsAnUnexpectedResponseByItsStatusAndHeaderLines) {
  struct Case {
    const char* label;
    HttpTestResponse response;
    std::string error_text;
  };
  HttpTestResponse no_status = TextResponse("");
  no_status.reason = "";
  // Status 0 and an empty reason make the server send a status line with no code in it.
  no_status.status = 0;
  // The expected ErrorText is the status line, then the headers in the order they were received
  // (the test header before the Content-Length and Connection that the server adds), then the
  // blank line.
  const std::vector<Case> cases = {
      {"404", WithHeader(TextResponse("not found", 404, "Not Found"), "Server", "test"),
       "HTTP/1.1 404 Not Found\r\nServer: test\r\nContent-Length: 9\r\nConnection: close\r\n\r\n"},
      {"500", WithHeader(TextResponse("", 500, "Internal Server Error"), "X-Reason", "broken"),
       "HTTP/1.1 500 Internal Server Error\r\nX-Reason: broken\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
      {"416", WithHeader(TextResponse("", 416, "Range Not Satisfiable"), "Content-Range", "bytes */10"),
       "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */10\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
      // Without a status code every line is taken for a status line, up to the empty one.
      {"status 0", no_status, "\r\n"},
  };
  for (const Case& c : cases) {
    HttpTestServer server(Always(c.response));
    THttpGetDocument fetch;
    EXPECT_FALSE(fetch.Get(server.Url("/update.json"), "")) << c.label;
    EXPECT_EQ(fetch.ErrorText(), c.error_text) << c.label;
    EXPECT_EQ(fetch.Document(), "") << c.label;
  }
}

TEST(HttpGetDocument, TakesTheTotalSizeFromAPartialResponse) {
  HttpTestServer server(Always(WithHeader(TextResponse("hello", 206, "Partial Content"), "Content-Range",
                                          "bytes 0-4/5000")));
  THttpGetDocument fetch;
  ASSERT_TRUE(fetch.Get(server.Url("/big.zip"), "")) << fetch.FailureReason();
  EXPECT_EQ(fetch.Document(), "hello");
  // The total after the slash in "bytes 0-4/5000" becomes InstanceLength, while Document holds
  // only the five bytes that were sent.
  EXPECT_EQ(fetch.InstanceLength(), 5000);
}

TEST(HttpGetDocument, FailsAResponseWhoseRangeDoesNotStartWhereAsked) {
  HttpTestServer server(Always(WithHeader(TextResponse("hello", 206, "Partial Content"), "Content-Range",
                                          "bytes 100-104/5000")));
  THttpGetDocument fetch;
  EXPECT_FALSE(fetch.Get(server.Url("/big.zip"), ""));
  // No range was asked, so the expected start is 0; the fault names the served start first and the
  // asked start second.
  EXPECT_EQ(fetch.ErrorText(), "Content-Range Assert100<>0");
  EXPECT_EQ(fetch.Document(), "");
}

TEST(HttpGetDocument, FollowsARedirectToAnotherHostWithCookieETagAndReferer) {
  // Listens on a different address (kAddress), so the follow-up request is seen to go to the host
  // of the Location URL.
  test::OtherHostHttpServer other(Always(TextResponse("moved here")));
  const std::string target = other.Url("/new/update.json");
  // The third argument of RedirectResponse is sent back as the whole Cookie value, "path=/"
  // included, and the redirect's ETag comes back as a request header of the same name.
  HttpTestServer first(Always(WithHeader(test::RedirectResponse(302, target, "session=42; path=/"), "ETag", "\"v7\"")));
  THttpGetDocument fetch;
  const std::string url = "http://update.invalid:" + std::to_string(first.Port()) + "/update.json";
  // The caller's address serves the first request only: the redirect goes to the new URL's host.
  ASSERT_TRUE(fetch.Get(url, "127.0.0.1")) << fetch.FailureReason();
  EXPECT_EQ(fetch.Document(), "moved here");
  const std::vector<HttpTestRequest> requests = other.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/new/update.json");
  EXPECT_EQ(requests[0].Header("Host"), std::string(test::OtherHostHttpServer::kAddress) + ":" +
                                            std::to_string(other.Port()));
  EXPECT_EQ(requests[0].Header("Cookie"), "session=42; path=/");
  EXPECT_EQ(requests[0].Header("ETag"), "\"v7\"");
  // The Referer is the first URL exactly as given, with the unresolvable host name, not the
  // address that was used.
  EXPECT_EQ(requests[0].Header("Referer"), url);
  // The carried headers come after the defaults in the order Cookie, ETag, Referer.
  EXPECT_TRUE(requests[0].head.ends_with("Connection: close\r\nCookie: session=42; path=/\r\nETag: \"v7\"\r\n"
                                         "Referer: " + url + "\r\n\r\n"))
      << requests[0].head;
}

TEST(HttpGetDocument, FollowsFiveRedirectsAndNoMore) {
  for (const int redirects : {5, 6}) {
    HttpTestServer* self = nullptr;
    HttpTestServer server([&self, redirects](const HttpTestRequest& request) {
      const int hop = std::stoi(request.target.substr(1));
      if (hop == redirects) return TextResponse("arrived");
      // Alternates 301 and 302 by hop parity so that both codes are followed; the Location of hop
      // n points at "/n+1".
      return test::RedirectResponse(hop % 2 == 0 ? 301 : 302, self->Url("/" + std::to_string(hop + 1)));
    });
    self = &server;
    THttpGetDocument fetch;
    const bool fetched = fetch.Get(server.Url("/0"), "");
    // Hops /0 to /5 make six requests in both cases; with 6 redirects the sixth answer, the 302
    // from hop 5 to /6, is not followed and becomes ErrorText.
    EXPECT_EQ(server.RequestCount(), 6u) << redirects;
    if (redirects == 5) {
      EXPECT_TRUE(fetched) << fetch.FailureReason();
      EXPECT_EQ(fetch.Document(), "arrived");
    } else {
      EXPECT_FALSE(fetched);
      EXPECT_EQ(fetch.ErrorText(), "HTTP/1.1 302 Found\r\nLocation: " + server.Url("/6") + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }
  }
}

TEST(HttpGetDocument, EndsARedirectLoop) {
  HttpTestServer* self = nullptr;
  HttpTestServer server([&self](const HttpTestRequest&) { return test::RedirectResponse(302, self->Url("/loop")); });
  self = &server;
  THttpGetDocument fetch;
  EXPECT_FALSE(fetch.Get(server.Url("/loop"), ""));
  // Every redirect points to the same URL, and the requests stop once the count reaches
  // kMaxRedirects + 1.
  EXPECT_EQ(server.RequestCount(), size_t{THttpGetDocument::kMaxRedirects + 1});
}

TEST(HttpGetDocument, FailsARedirectToAUrlThatIsNotHttp) {
  HttpTestServer server(Always(test::RedirectResponse(301, "https://127.0.0.1/update.json")));
  THttpGetDocument fetch;
  EXPECT_FALSE(fetch.Get(server.Url("/update.json"), ""));
  // The https Location is refused without a second connection.
  EXPECT_EQ(server.RequestCount(), 1u);
}

TEST(HttpGetDocument, ForgetsTheRedirectsHeadWhenReadingTheFinalBody) {
  // The redirect announces a length and a coding that the final response does not have.
  HttpTestServer* self = nullptr;
  HttpTestServer server([&self](const HttpTestRequest& request) {
    // If the redirect's Content-Length or gzip coding were still in force, the final response
    // would be read with the wrong length or coding.
    if (request.target == "/old") {
      HttpTestResponse redirect = test::RedirectResponse(302, self->Url("/new"));
      redirect.body = "<html>moved</html>";
      redirect.headers.emplace_back("Content-Encoding", "gzip");
      return redirect;
    }
    HttpTestResponse final_response = TextResponse("plain", 200, "OK");
    final_response.framing = BodyFraming::kUntilClose;
    return final_response;
  });
  self = &server;
  THttpGetDocument fetch;
  EXPECT_TRUE(fetch.Get(server.Url("/old"), "")) << fetch.FailureReason();
  // Without a length the body is empty: a body delimited only by the connection's end is not read.
  EXPECT_EQ(fetch.Document(), "");
}

TEST(HttpGetDocument, FailsAResponseThatBreaksOff) {
  struct Case {
    const char* label;
    HttpTestResponse response;
  };
  HttpTestResponse cut_length = TextResponse(test::PatternBytes(30000));
  cut_length.close_at_body_byte = 20000;
  HttpTestResponse cut_chunked = Chunked(test::PatternBytes(30000), 1000);
  cut_chunked.close_at_body_byte = 20000;
  HttpTestResponse endless_head = TextResponse("x");
  endless_head.endless_head = true;
  HttpTestResponse bad_gzip_length = WithHeader(TextResponse(test::GzipBytes(test::PatternBytes(1000))), "Content-Encoding", "gzip");
  bad_gzip_length.close_at_body_byte = 100;
  const std::vector<Case> cases = {
      {"length cut", cut_length}, {"chunked cut", cut_chunked}, {"endless head", endless_head},
      {"compressed body cut", bad_gzip_length}};
  for (const Case& c : cases) {
    HttpTestServer server(Always(c.response));
    THttpGetDocument fetch;
    // Covers a body cut partway through a length, a body cut partway through a chunk, a head that
    // never ends, and a gzip body cut after 100 bytes.
    EXPECT_FALSE(fetch.Get(server.Url("/update.json"), "")) << c.label;
    EXPECT_EQ(fetch.Document(), "") << c.label;
  }
}

// A script that answers every request with the given pieces, pausing between them so that each
// arrives in a receive of its own.
test::LoopbackTcpServer::Script SendInPieces(std::vector<std::string> pieces) {
  // The request is read in full before any piece is sent, so the response never races the request;
  // a failed send or pause ends the script.
  return [pieces](test::TcpTestConnection& connection) {
    HttpTestRequest request;
    if (!test::ReadHttpRequest(connection, request)) return;
    for (const std::string& piece : pieces) {
      if (!connection.Send(piece) || !connection.Pause(30)) return;
    }
  };
}

TEST(HttpGetDocument, ReadsAResponseCutAtAwkwardPlaces) {
  struct Case {
    const char* label;
    std::vector<std::string> pieces;
    bool fetched;
    std::string document;
  };
  // The first case also shows that a chunk extension such as ";x=y" is skipped; the last one fails
  // because "XY" stands where CR LF must follow the chunk data.
  const std::vector<Case> cases = {
      {"CR alone after chunk data",
       {"HTTP/1.1 200 OK\r", "\nTransfer-Encoding: chunked\r\n\r\n5\r", "\nhello\r", "\n3;x=y\r\nabc", "\r", "\n0\r\n\r\n"},
       true, "helloabc"},
      {"length split inside the head", {"HTTP/1.1 200 OK\r\nContent-Le", "ngth: 6\r\n\r", "\nab", "cdef"}, true, "abcdef"},
      {"head cut short", {"HTTP/1.1 200 OK\r\n"}, false, ""},
      {"chunk data not followed by CR LF", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello", "XY0\r\n\r\n"},
       false, ""},
  };
  for (const Case& c : cases) {
    test::LoopbackTcpServer server(SendInPieces(c.pieces));
    THttpGetDocument fetch;
    EXPECT_EQ(fetch.Get("http://127.0.0.1:" + std::to_string(server.Port()) + "/a", ""), c.fetched) << c.label;
    EXPECT_EQ(fetch.Document(), c.document) << c.label;
  }
}

TEST(HttpGetDocument, RefusesADocumentLargerThanItsLimit) {
  // The limit is inclusive: a document of exactly kLimit bytes is delivered and one more byte is
  // refused, whether counted by length, by chunks, or after inflating.
  constexpr size_t kLimit = 1000;
  struct Case {
    const char* label;
    HttpTestResponse response;
    bool fetched;
  };
  const std::vector<Case> cases = {
      {"length at the limit", TextResponse(test::PatternBytes(kLimit)), true},
      {"length over the limit", TextResponse(test::PatternBytes(kLimit + 1)), false},
      {"chunked at the limit", Chunked(test::PatternBytes(kLimit), 300), true},
      {"chunked over the limit", Chunked(test::PatternBytes(kLimit + 1), 300), false},
      {"inflates to the limit", WithHeader(TextResponse(test::GzipBytes(std::string(kLimit, 'a'))), "Content-Encoding", "gzip"),
       true},
      {"inflates past the limit",
       WithHeader(TextResponse(test::GzipBytes(std::string(kLimit + 1, 'a'))), "Content-Encoding", "gzip"), false},
      {"raw deflate past the limit",
       WithHeader(TextResponse(test::RawDeflateBytes(std::string(100 * kLimit, 'a'))), "Content-Encoding", "deflate"),
       false},
  };
  for (const Case& c : cases) {
    HttpTestServer server(Always(c.response));
    THttpGetDocument fetch(kLimit);
    EXPECT_EQ(fetch.Get(server.Url("/update.json"), ""), c.fetched) << c.label << ": " << fetch.FailureReason();
    // A refused document is never kept in part: Document is empty whenever Get returns false.
    EXPECT_LE(fetch.Document().size(), kLimit) << c.label;
    EXPECT_EQ(fetch.Document().empty(), !c.fetched) << c.label;
  }
}

TEST(HttpGetDocument, RefusesAnEndlessBodyUnderTheDefaultLimit) {
  // The server sends filler without end after a chunk that claims more than the limit.
  HttpTestResponse endless = WithHeader(TextResponse(""), "Transfer-Encoding", "chunked");
  endless.framing = BodyFraming::kUntilClose;
  endless.body = "7fffffffffffffff\r\n";
  endless.endless_body = true;
  HttpTestServer server(Always(endless));
  THttpGetDocument fetch;
  // Uses the default limit; the chunk size alone is enough to refuse the body, so Get returns
  // while the server is still sending filler.
  EXPECT_FALSE(fetch.Get(server.Url("/update.json"), ""));
  EXPECT_EQ(fetch.Document(), "");
  EXPECT_NE(fetch.FailureReason().find("larger than"), std::string::npos) << fetch.FailureReason();
}

TEST(HttpGetDocument, RaisesOnADamagedCompressedBody) {
  for (const char* coding : {"gzip", "deflate"}) {
    std::string damaged = test::GzipBytes(test::PatternBytes(5000));
    // Flipping one byte in the middle of the gzip stream damages the compressed data; both codings
    // are given the same damaged bytes.
    damaged[damaged.size() / 2] ^= 0x55;
    HttpTestServer server(Always(WithHeader(TextResponse(damaged), "Content-Encoding", coding)));
    THttpGetDocument fetch;
    // A damaged body raises EInflateError instead of making Get return false, and Document is
    // still left empty.
    EXPECT_THROW(fetch.Get(server.Url("/update.json"), ""), EInflateError) << coding;
    EXPECT_EQ(fetch.Document(), "") << coding;
  }
}

TEST(HttpGetDocument, StartsEveryGetAfresh) {
  HttpTestServer server([](const HttpTestRequest& request) {
    if (request.target == "/long") return TextResponse("a long document");
    if (request.target == "/short") return TextResponse("short");
    return TextResponse("gone", 404, "Not Found");
  });
  THttpGetDocument fetch;
  ASSERT_TRUE(fetch.Get(server.Url("/long"), ""));
  // A failed Get clears the document of the Get before it, and a later success clears the
  // ErrorText of the failure.
  EXPECT_FALSE(fetch.Get(server.Url("/missing"), ""));
  EXPECT_EQ(fetch.Document(), "");
  ASSERT_TRUE(fetch.Get(server.Url("/short"), ""));
  EXPECT_EQ(fetch.Document(), "short");
  EXPECT_EQ(fetch.ErrorText(), "");
}

// The watchdog reads a fake clock that this test moves on by 100 ms every 20 ms of real time.
TEST(HttpGetDocument, WatchdogCutsOffAConnectionAttemptAfterEightSeconds) {
  const test::StalledListener listener;
  // The fake clock starts at 10000 ms so elapsed time is measured from that base.
  FakeClock clock(10000);
  // kDefaultDocumentLimit is passed only to reach the constructor that takes a clock.
  THttpGetDocument fetch(THttpGetDocument::kDefaultDocumentLimit, clock);
  std::atomic<bool> done{false};
  bool fetched = true;
  std::thread getter([&] {
    fetched = fetch.Get("http://127.0.0.1:" + std::to_string(listener.Port()) + "/update.json", "");
    done = true;
  });
  // Each pass moves the clock on 100 ms, so the 8 s of the watchdog take about 80 passes, or 1.6 s
  // of real time.
  while (!done) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    clock.Advance(100);
  }
  getter.join();
  const uint32_t elapsed = clock.Now() - 10000;
  EXPECT_FALSE(fetched);
  // Not before 8 s of the clock, and long before the 10 s of the connection attempt itself, which
  // would take 50 s of this clock.
  EXPECT_GT(elapsed, THttpGetDocument::kConnectWatchMs);
  EXPECT_LT(elapsed, 20000u);
}

HttpTestResponse Stalled() {
  HttpTestResponse response = TextResponse("late");
  // The head is held back for 600000 ms, so Get stays blocked until it is ended from outside.
  response.delay_before_head_ms = 600000;
  return response;
}

TEST(HttpGetDocument, AbortEndsAGetThatWaitsForTheServer) {
  HttpTestServer server(Always(Stalled()));
  THttpGetDocument fetch;
  bool fetched = true;
  std::thread getter([&] { fetched = fetch.Get(server.Url("/update.json"), ""); });
  // Waiting until the server has the request makes Abort hit a Get that is already waiting, not
  // one that has yet to start.
  ASSERT_TRUE(server.WaitForRequests(1, kRequestWaitMs));
  fetch.Abort();
  getter.join();
  EXPECT_FALSE(fetched);
  // After Abort, a new Get also fails and does not reach the server: the request count stays at 1.
  EXPECT_FALSE(fetch.Get(server.Url("/update.json"), ""));
  EXPECT_EQ(server.RequestCount(), 1u);
}

TEST(HttpGetDocument, DestructionWaitsForAGetRunningInAnotherThread) {
  HttpTestServer server(Always(Stalled()));
  auto fetch = std::make_unique<THttpGetDocument>();
  THttpGetDocument* running = fetch.get();
  std::atomic<bool> fetched{true};
  std::thread getter([&] { fetched = running->Get(server.Url("/update.json"), ""); });
  ASSERT_TRUE(server.WaitForRequests(1, kRequestWaitMs));
  // Destroys the fetcher while its Get is blocked in the other thread; that Get must then return
  // false for join to finish.
  fetch.reset();
  getter.join();
  EXPECT_FALSE(fetched);
}

}  // namespace
}  // namespace corvane
