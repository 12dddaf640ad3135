// Connections kept between downloads, and downloads that know their size without a probe.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "net/http/connection_pool.h"
#include "net/http/download_chunk.h"
#include "net/http/download_fixture.h"
#include "net/http/http_download.h"
#include "platform/fs.h"
#include "support/http_test_responses.h"
#include "support/http_test_server.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using test::ContentOptions;
using test::ContentResponse;
using test::DownloadWatch;
using test::HttpTestRequest;
using test::HttpTestResponse;
using test::HttpTestServer;
using test::RandomBytes;
using test::ReadFile;
using test::TempFolder;

constexpr int64_t kMiB = 1048576;

// How a server treats the connection after a response.
enum class ServerHabit {
  kKeepAlive,       // keeps it for the next request
  kCloseAndSay,     // "Connection: close", then closes
  kCloseSilently,   // says nothing and closes: the client finds out when it tries again
};

// Builds a handler that answers every request with the same content and sets the connection flags
// from the habit: keep_alive only for kKeepAlive, the close header only for kCloseAndSay, and
// neither for kCloseSilently. The content sits in a shared const string, so every copy of the
// handler refers to one buffer.
HttpTestServer::Handler ServeWith(std::string content, ServerHabit habit, ContentOptions options = {}) {
  auto shared = std::make_shared<const std::string>(std::move(content));
  return [shared, habit, options](const HttpTestRequest& request) {
    HttpTestResponse response = ContentResponse(*shared, request, options);
    response.keep_alive = habit == ServerHabit::kKeepAlive;
    response.add_connection_close = habit == ServerHabit::kCloseAndSay;
    return response;
  };
}

// One download through the pool; true when it completed.
bool Download(TConnectionPool& pool, const std::string& url, const std::string& folder, uint8_t connections,
              int64_t size, std::string* error_text = nullptr) {
  // Each call makes its own download, and only the pool outlives it, so the connections one
  // download leaves idle are the ones the next download can take.
  THttpDownload download(connections);
  DownloadWatch watch(download);
  download.KeepConnections(pool);
  // With the probe skipped, the size given to Start is taken as the file's size, and no request is
  // spent on learning it.
  download.SkipProbe();
  download.Start(url, folder, size);
  const bool ended = watch.Wait();
  // The error text is copied out before the download is destroyed on return.
  if (error_text != nullptr) *error_text = download.ErrorText();
  // The call counts as a success only if the wait ended and exactly one completion was reported.
  return ended && watch.Completions() == 1;
}

TEST(HttpDownloadReuse, SmallFilesTakeOnePlainRequestEachOverKeptConnectionsWhereTheServerAllows) {
  struct Case {
    ServerHabit habit;
    size_t connections;  // the server accepts for three files
    size_t kept_after;   // connections the pool holds at the end
  };
  // kKeepAlive: one connection serves all three files and stays idle. kCloseAndSay: the client
  // drops each connection, so the server sees three and none is kept. kCloseSilently: the client
  // keeps each connection, so the second and third downloads find theirs closed and open another,
  // and the last one is still held at the end.
  const Case cases[] = {
      {ServerHabit::kKeepAlive, 1, 1},
      {ServerHabit::kCloseAndSay, 3, 0},
      {ServerHabit::kCloseSilently, 3, 1},
  };
  for (const Case& c : cases) {
    // Tags any failure with the habit's number.
    SCOPED_TRACE(static_cast<int>(c.habit));
    const TempFolder dir;
    // A 3000-byte file takes a single request with no Range header, as the checks at the end
    // require.
    const std::string content = RandomBytes(3000);
    HttpTestServer server(ServeWith(content, c.habit));
    TConnectionPool pool;
    for (const char* name : {"a.bin", "b.bin", "c.bin"}) {
      ASSERT_TRUE(Download(pool, server.Url(std::string("/") + name), dir.Path(), 1, 3000)) << name;
      EXPECT_TRUE(ReadFile(dir / name) == content) << name;
    }
    EXPECT_EQ(server.ConnectionCount(), c.connections);
    // A connection the server closed without saying so is found closed when it is next taken.
    EXPECT_EQ(pool.IdleCount(), c.kept_after);
    const std::vector<HttpTestRequest> requests = server.Requests();
    // One request per file: no probe, and no request on a connection found closed reaches the
    // server.
    ASSERT_EQ(requests.size(), 3u);
    for (const HttpTestRequest& request : requests) {
      EXPECT_FALSE(request.HasHeader("Range")) << request.head;
      // Without a Connection header, the request relies on HTTP/1.1's default of persistent
      // connections.
      EXPECT_FALSE(request.HasHeader("Connection")) << request.head;
      EXPECT_EQ(request.Header("Accept"), "*/*");
    }
  }
}

TEST(HttpDownloadReuse, AConnectionBrokenHalfWayIsDroppedAndItsRangeFetchedAgain) {
  const TempFolder dir;
  const std::string content = RandomBytes(static_cast<size_t>(2 * kMiB));
  auto handler = ServeWith(content, ServerHabit::kKeepAlive);
  // Every connection breaks in the middle of its second answer.
  HttpTestServer server([handler](const HttpTestRequest& request) {
    HttpTestResponse response = handler(request);
    // on_connection counts from 0, so each connection's first answer is whole and its second stops
    // at half the body.
    if (request.on_connection == 1) response.close_at_body_byte = response.body.size() / 2;
    return response;
  });
  TConnectionPool pool;
  ASSERT_TRUE(Download(pool, server.Url("/big.bin"), dir.Path(), 5, 2 * kMiB));
  EXPECT_TRUE(ReadFile(dir / "big.bin") == content);
  // The resume record is removed once the file is complete.
  EXPECT_FALSE(FileExists(dir / "big.bin.!dl"));
  // A small file next: the kept connections are whole ones, and a broken one costs the file.
  const std::string small = RandomBytes(2000, 7);
  HttpTestServer small_server([handler = ServeWith(small, ServerHabit::kKeepAlive)](const HttpTestRequest& request) {
    HttpTestResponse response = handler(request);
    if (request.on_connection == 1) response.close_at_body_byte = 1000;
    return response;
  });
  // The pool holds only connections to the other server, so s1 opens a new connection, gets its
  // first and whole answer, and leaves that connection idle.
  ASSERT_TRUE(Download(pool, small_server.Url("/s1.bin"), dir.Path(), 1, 2000));
  std::string error;
  // s2 reuses that connection, gets its second answer cut at byte 1000 of 2000, and fails with an
  // error text, leaving neither the file nor its temporary file behind.
  EXPECT_FALSE(Download(pool, small_server.Url("/s2.bin"), dir.Path(), 1, 2000, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(FileExists(dir / "s2.bin"));
  EXPECT_FALSE(FileExists(dir / "s2.bin.!tmp"));
  // The broken connection was dropped, so this attempt opens a fresh one whose first answer is
  // whole.
  ASSERT_TRUE(Download(pool, small_server.Url("/s2.bin"), dir.Path(), 1, 2000));
  EXPECT_TRUE(ReadFile(dir / "s2.bin") == small);
}

TEST(HttpDownloadReuse, ALargeFileStartsWithItsFirstRangeInsteadOfAProbe) {
  const TempFolder dir;
  const std::string content = RandomBytes(static_cast<size_t>(10 * kMiB));
  HttpTestServer server(ServeWith(content, ServerHabit::kKeepAlive));
  TConnectionPool pool;
  ASSERT_TRUE(Download(pool, server.Url("/a.bin"), dir.Path(), 5, 10 * kMiB));
  EXPECT_TRUE(ReadFile(dir / "a.bin") == content);
  const std::vector<HttpTestRequest> requests = server.Requests();
  // The sixteen ranges of the split, each asked for once, the lowest first.
  ASSERT_EQ(requests.size(), 16u);
  TDownLoadChunk split;
  // Rebuilds the split with the same arguments the download uses, so the first range taken here is
  // the one the download must ask for first.
  split.StartFresh("", 10, 10 * kMiB);
  const std::optional<TDownloadRange> first = split.TakeRange();
  ASSERT_TRUE(first.has_value());
  // The download writes the unit as "Bytes", with a capital B.
  EXPECT_EQ(requests[0].Header("Range"), "Bytes=0-" + std::to_string(first->Last));
  EXPECT_EQ(test::TotalSize(test::Joined(test::RequestedRanges(requests))) + first->Size(), 10 * kMiB);
  // The five-connection limit also holds when connections are reused.
  EXPECT_LE(server.ConnectionCount(), 5u);
}

TEST(HttpDownloadReuse, AServerThatAnswersTheFirstRangeWithTheWholeFileIsReadOnce) {
  for (const uint8_t connections : {uint8_t{1}, uint8_t{5}}) {
    SCOPED_TRACE(static_cast<int>(connections));
    const TempFolder dir;
    const std::string content = RandomBytes(static_cast<size_t>(3 * kMiB));
    ContentOptions options;
    // The server ignores Range and answers the first range with the whole file, which the download
    // accepts as the complete body for either connection count.
    options.ranges = test::RangeSupport::kIgnore;
    HttpTestServer server(ServeWith(content, ServerHabit::kKeepAlive, options));
    TConnectionPool pool;
    ASSERT_TRUE(Download(pool, server.Url("/w.bin"), dir.Path(), connections, 3 * kMiB));
    EXPECT_TRUE(ReadFile(dir / "w.bin") == content);
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_FALSE(FileExists(dir / "w.bin.!dl"));
  }
}

TEST(HttpDownloadReuse, AWholeFileOfAnotherLengthThanExpectedFails) {
  const TempFolder dir;
  HttpTestServer server(ServeWith(RandomBytes(3000), ServerHabit::kKeepAlive));
  TConnectionPool pool;
  std::string error;
  // The server sends 3000 bytes against an expected 2999, and the error names the received length
  // first.
  EXPECT_FALSE(Download(pool, server.Url("/a.bin"), dir.Path(), 1, 2999, &error));
  EXPECT_NE(error.find("Length Error: 3000 <> 2999"), std::string::npos) << error;
  EXPECT_FALSE(FileExists(dir / "a.bin"));
}

TEST(HttpDownloadReuse, AResumedDownloadAsksFirstForARangeItLacks) {
  const TempFolder dir;
  const int64_t size = 4 * kMiB;
  const std::string content = RandomBytes(static_cast<size_t>(size));
  // The first half is on the disk; the record lists the second as missing.
  test::WriteFile(dir / "r.bin.!tmp", content.substr(0, static_cast<size_t>(size / 2)));
  // The record uses CRLF line ends and lists a single missing chunk, from the half to the last
  // byte.
  test::WriteFile(dir / "r.bin.!dl", "[Setup]\r\nFileSize=" + std::to_string(size) + "\r\n[Chunks]\r\nChunk000=" +
                                         std::to_string(size / 2) + "-" + std::to_string(size - 1) + "\r\n");
  HttpTestServer server(ServeWith(content, ServerHabit::kKeepAlive));
  TConnectionPool pool;
  ASSERT_TRUE(Download(pool, server.Url("/r.bin"), dir.Path(), 5, size));
  EXPECT_TRUE(ReadFile(dir / "r.bin") == content);
  const std::vector<HttpTestRequest> requests = server.Requests();
  ASSERT_FALSE(requests.empty());
  const std::optional<test::HttpByteRange> first = requests[0].Range();
  ASSERT_TRUE(first.has_value());
  // The resumed download starts at the first missing byte, and no request reaches below it.
  EXPECT_EQ(first->first, size / 2);
  for (const HttpTestRequest& request : requests) EXPECT_GE(request.Range()->first, size / 2);
}

}  // namespace
}  // namespace corvane
