/*
 * Drives THttpDownload against local test servers. Each test starts a download with a connection
 * count and a fake clock, waits on a DownloadWatch, and then checks the finished file, the absence
 * of the ".!tmp" partial file and the ".!dl" resume record, and the requests the server logged.
 * The cases cover the ranged split over several connections, servers that ignore ranges or refuse
 * the probe, redirects to a mirror with a cookie, compressed bodies, resuming only the missing
 * ranges after the download object is destroyed, starting over when the record disagrees with the
 * partial file, and offsets past the 31- and 32-bit lines.
 */
#include "net/http/http_download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/http/download_fixture.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "support/deflate_bytes.h"
#include "support/http_test_responses.h"
#include "support/http_test_server.h"
#include "support/stalling_range_server.h"
#include "support/other_host_http_server.h"
#include "support/scoped_time_zone.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using test::DownloadWatch;
using test::RandomBytes;
using test::HttpTestRequest;
using test::HttpTestResponse;
using test::HttpTestServer;
using test::IsProbe;
using test::Joined;
using test::kLastModified;
using test::ReadFile;
using test::RequestedRanges;
using test::ResumeChunks;
using test::ServeContent;
using test::TempFolder;
using test::TotalSize;
using test::WriteFile;

// One mebibyte, 1024 × 1024 bytes.
constexpr int64_t kMiB = 1048576;
// 2015-10-21 07:28:00 UTC
const uint64_t kLastModifiedTime = FileTimeFromUnix(1445412480);

TEST(HttpDownload, FetchesRangesOverFiveConnectionsAndReplacesTheOldFile) {
  // Sets a time zone eight hours east of UTC for this test, so converting the Last-Modified header
  // through local time would show up as an eight-hour error in the file time.
  const test::ScopedTimeZone china("CST-8");
  const TempFolder dir;
  const std::string content = RandomBytes(10 * kMiB);
  HttpTestServer server(ServeContent(content, kLastModified));
  WriteFile(dir / "a.bin", "old");
  // A read-only old file must still be replaced by the download.
  ASSERT_TRUE(SetFileReadOnly(dir / "a.bin"));
  FakeClock clock;
  {
    THttpDownload download(5, clock);
    DownloadWatch watch(download);
    // The backslash in the path reaches the server as a forward slash, and the file name comes
    // from the last segment.
    download.Start(server.Url("/patch\\a.bin"), dir.Path(), static_cast<int64_t>(content.size()));
    ASSERT_TRUE(watch.Wait());
    EXPECT_EQ(watch.Completions(), 1);
    EXPECT_EQ(watch.Errors(), 0) << download.ErrorText();
    EXPECT_EQ(download.FileName(), "a.bin");
    EXPECT_EQ(download.FileSize(), 10 * kMiB);
    EXPECT_EQ(download.ReceivedBytes(), 10 * kMiB);
    EXPECT_EQ(download.WrittenBytes(), 10 * kMiB);
    EXPECT_EQ(watch.LastReceived(), 10 * kMiB);
    EXPECT_EQ(watch.LastWritten(), 10 * kMiB);
  }
  EXPECT_TRUE(ReadFile(dir / "a.bin") == content);
  EXPECT_FALSE(FileExists(dir / "a.bin.!tmp"));
  EXPECT_FALSE(FileExists(dir / "a.bin.!dl"));
  EXPECT_EQ(FileLastWriteTime(dir / "a.bin"), kLastModifiedTime);
  const std::vector<HttpTestRequest> requests = server.Requests();
  // At least the probe plus the sixteen ranges of the split.
  ASSERT_GE(requests.size(), 17u);
  EXPECT_EQ(requests[0].target, "/patch/a.bin");
  // The probe asks for one byte.
  EXPECT_EQ(requests[0].Header("Range"), "Bytes=0-0");
  // Exactly the sixteen ranges of the split were asked for: no byte twice, nothing beyond the file.
  std::vector<TDownloadRange> ranges = RequestedRanges(requests);
  std::vector<TDownloadRange> split_ranges;
  TDownLoadChunk split;
  // The same arguments as the download's own split, so TakeRange yields the same sixteen ranges in
  // order.
  split.StartFresh("", 10, 10 * kMiB);
  while (const std::optional<TDownloadRange> range = split.TakeRange()) split_ranges.push_back(*range);
  const auto by_first = [](const TDownloadRange& a, const TDownloadRange& b) { return a.First < b.First; };
  // Connections finish in no fixed order, so the logged ranges are sorted by start before
  // comparing.
  std::sort(ranges.begin(), ranges.end(), by_first);
  EXPECT_EQ(ranges, split_ranges);
}

TEST(HttpDownload, FetchesTheWholeBodyOnOneConnectionWhenRangesAreIgnored) {
  const TempFolder dir;
  const std::string content = RandomBytes(3 * kMiB + 17);
  test::ContentOptions options;
  options.ranges = test::RangeSupport::kIgnore;
  HttpTestServer server([&](const HttpTestRequest& request) { return test::ContentResponse(content, request, options); });
  FakeClock clock;
  {
    THttpDownload download(5, clock);
    DownloadWatch watch(download);
    // A size of 0 leaves the length to be learned from the server.
    download.Start(server.Url("/a.bin"), dir.Path(), 0);
    ASSERT_TRUE(watch.Wait());
    EXPECT_EQ(watch.Completions(), 1) << download.ErrorText();
  }
  EXPECT_TRUE(ReadFile(dir / "a.bin") == content);
  // The probe's answer already carries the whole body, so no further request is made.
  EXPECT_EQ(server.RequestCount(), 1u);
  EXPECT_FALSE(FileExists(dir / "a.bin.!dl"));
  EXPECT_FALSE(FileExists(dir / "a.bin.!tmp"));
}

TEST(HttpDownload, AsksAgainWithoutARangeWhenTheProbeIsRefused) {
  const TempFolder dir;
  const std::string content = RandomBytes(300000);
  HttpTestServer server(ServeContent(content, {}, [](const HttpTestRequest& request, HttpTestResponse& response) {
    // Only the probe is refused; every other request is served normally.
    if (!IsProbe(request)) return false;
    response = test::TextResponse({}, 416, "Requested Range Not Satisfiable");
    return true;
  }));
  FakeClock clock;
  THttpDownload download(5, clock);
  DownloadWatch watch(download);
  download.Start(server.Url("/a.bin"), dir.Path(), 0);
  ASSERT_TRUE(watch.Wait());
  EXPECT_EQ(watch.Completions(), 1);
  EXPECT_TRUE(ReadFile(dir / "a.bin") == content);
  // The download completes, yet ErrorText holds the server's host and port followed by a fixed
  // message, converted with Utf8ToAnsi to the code page the download reports in.
  EXPECT_EQ(download.ErrorText(), "127.0.0.1:" + std::to_string(server.Port()) + Utf8ToAnsi(":服务器不支持续传"));
  const std::vector<HttpTestRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[1].HasHeader("Range"));
  // The repeat request carries a Range header with an empty value rather than none at all.
  EXPECT_EQ(requests[1].Header("Range"), "");
}

// The URL's host (127.0.0.1) and the worker's assigned address (127.0.0.3) are two servers on one
// port, which redirect every range to a mirror. After its redirect a worker forgets its address:
// that request and its later ones go to the URL's host. The range travels as a header written
// from its bounds, also after a refused probe, whose repeat carries an empty "Range".
TEST(HttpDownload, AfterARedirectAWorkerAsksTheUrlsHostWithItsRange) {
  for (const bool probe_refused : {false, true}) {
    const TempFolder dir;
    const std::string content = RandomBytes(2 * kMiB);
    test::OtherHostHttpServer mirror(ServeContent(content));
    const auto redirect_ranges = [&](const HttpTestRequest& request) {
      if (IsProbe(request) && probe_refused) return test::TextResponse({}, 416, "Requested Range Not Satisfiable");
      if (IsProbe(request)) return test::ContentResponse(content, request);
      // Every range request is sent to the mirror with a cookie, which the download must carry
      // there.
      return test::RedirectResponse(302, mirror.Url("/mirror/a.bin"), "id=7");
    };
    // The host's port may be taken on 127.0.0.3 (a connection of an earlier case still closing,
    // or another suite's server): try other ports.
    std::optional<HttpTestServer> host_server, assigned_server;
    for (int attempt = 0; attempt < 20 && !assigned_server; ++attempt) {
      // emplace destroys the previous host server before creating the next, so each attempt tries
      // a fresh port.
      host_server.emplace(redirect_ranges);
      try {
        assigned_server.emplace(redirect_ranges, "127.0.0.3", host_server->Port());
      } catch (const std::runtime_error&) {
      }
    }
    ASSERT_TRUE(assigned_server) << "no port free on both addresses";
    HttpTestServer& host = *host_server;
    HttpTestServer& assigned = *assigned_server;
    FakeClock clock;
    THttpDownload download(3, clock);
    DownloadWatch watch(download);
    // Workers send their first requests to this address instead of the host's.
    download.SetAddresses({"127.0.0.3"});
    const std::string url = host.Url("/a.bin");
    download.Start(url, dir.Path(), 0);
    ASSERT_TRUE(watch.Wait());
    EXPECT_EQ(watch.Completions(), 1) << download.ErrorText();
    EXPECT_TRUE(ReadFile(dir / "a.bin") == content);
    // Each worker's first request went to its address; once redirected, it asks the host. The
    // probe itself was redirected only after a refusal.
    const auto ranges_of = [](const std::vector<HttpTestRequest>& requests) {
      std::vector<TDownloadRange> ranges;
      for (const HttpTestRequest& request : requests) {
        if (request.Range() && request.Range()->last && !IsProbe(request)) ranges.push_back({request.Range()->first, *request.Range()->last});
      }
      return ranges;
    };
    // At most one range per worker goes to the address: the prober's, when its probe was not
    // refused, and each other worker's first. Which worker takes which range is a race, so a
    // quick worker may take two in turn, the second from the host. Two MiB make four ranges.
    const size_t first_ranges = probe_refused ? 2 : 3;
    const size_t to_address = ranges_of(assigned.Requests()).size();
    EXPECT_GE(to_address, 1u) << probe_refused;
    EXPECT_LE(to_address, first_ranges) << probe_refused;
    // Each of the four ranges reached the address or the host exactly once before being
    // redirected.
    EXPECT_EQ(to_address + ranges_of(host.Requests()).size(), 4u) << probe_refused;
    if (probe_refused) {
      ASSERT_GE(host.RequestCount(), 1u);
      EXPECT_TRUE(host.Requests()[0].HasHeader("Range"));
      EXPECT_EQ(host.Requests()[0].Header("Range"), "");
    }
    for (const HttpTestRequest& request : mirror.Requests()) {
      EXPECT_EQ(request.target, "/mirror/a.bin");
      EXPECT_EQ(request.Header("Cookie"), "id=7");
      // Requests that follow a redirect keep their range.
      EXPECT_TRUE(request.Range().has_value()) << request.head;
    }
    const std::vector<TDownloadRange> followed = ranges_of(mirror.Requests());
    // The mirror's ranges join to the whole file, and their total equals its length, so no byte
    // was fetched twice.
    EXPECT_EQ(Joined(followed), (std::vector<TDownloadRange>{{0, 2 * kMiB - 1}})) << probe_refused;
    EXPECT_EQ(TotalSize(followed), 2 * kMiB) << probe_refused;
  }
}

TEST(HttpDownload, InflatesACompressedTransferIntoTheFile) {
  const test::ScopedTimeZone china("CST-8");
  // One million bytes: a random head followed by a run of a single byte.
  const std::string content = RandomBytes(400000) + std::string(600000, 'a');
  struct Case {
    const char* label;
    test::BodyFraming framing;
    const char* coding;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"gzip chunked", test::BodyFraming::kChunked, "gzip", test::GzipBytes(content)},
      {"gzip with length", test::BodyFraming::kContentLength, "gzip", test::GzipBytes(content)},
      {"deflate chunked", test::BodyFraming::kChunked, "deflate", test::RawDeflateBytes(content)},
  };
  for (const Case& c : cases) {
    const TempFolder dir;
    HttpTestResponse response = test::TextResponse(c.body);
    response.framing = c.framing;
    // Chunked bodies arrive in 70000-byte chunks, so inflating has to cross many chunk boundaries.
    response.chunk_size = 70000;
    response.headers = {{"Content-Encoding", c.coding}, {"Last-Modified", kLastModified}};
    // The same compressed response answers every request, including the probe, and Range is not
    // honored.
    HttpTestServer server([&](const HttpTestRequest&) { return response; });
    FakeClock clock;
    {
      THttpDownload download(5, clock);
      DownloadWatch watch(download);
      download.Start(server.Url("/data/a.txt"), dir.Path(), 0);
      ASSERT_TRUE(watch.Wait()) << c.label;
      EXPECT_EQ(watch.Completions(), 1) << c.label << ": " << download.ErrorText();
    }
    EXPECT_TRUE(ReadFile(dir / "a.txt") == content) << c.label;
    EXPECT_FALSE(FileExists(dir / "a.txt.!tmp")) << c.label;
    EXPECT_FALSE(FileExists(dir / "a.txt.!dl")) << c.label;
    EXPECT_EQ(FileLastWriteTime(dir / "a.txt"), kLastModifiedTime) << c.label;
  }
}

TEST(HttpDownload, ResumesAfterDestructionFetchingOnlyTheMissingRanges) {
  const TempFolder dir;
  const int64_t size = 8 * kMiB;
  const std::string content = RandomBytes(static_cast<size_t>(size));
  // The upper half stalls after one and a half MiB of each range: about one MiB has been handed
  // on by then, the rest waits in the worker's buffer.
  HttpTestServer server(ServeContent(content, {}, [&](const HttpTestRequest& request, HttpTestResponse& response) {
    if (IsProbe(request) || request.Range()->first < size / 2) return false;
    response.pause_at_body_byte = 1572864;
    response.pause_ms = 60000;
    return true;
  }));
  FakeClock clock;
  int64_t received_at_end = 0;
  {
    THttpDownload download(2, clock);
    DownloadWatch watch(download);
    download.Start(server.Url("/a.bin"), dir.Path(), size);
    // Waits until the lower half and more than one million bytes from each stalled range have been
    // handed on; the scope then ends while both upper ranges are still stalled.
    ASSERT_TRUE(DownloadWatch::WaitUntil([&] { return download.ReceivedBytes() >= size / 2 + 2 * 1000000; }));
    received_at_end = download.ReceivedBytes();
  }
  std::vector<TDownloadRange> stalled;
  for (const TDownloadRange& range : RequestedRanges(server.Requests())) {
    if (range.First >= size / 2) stalled.push_back(range);
  }
  // Each of the two connections took one upper range and stalled in it.
  ASSERT_EQ(stalled.size(), 2u);
  const std::vector<TDownloadRange> chunks = ResumeChunks(dir / "a.bin.!dl");
  ASSERT_EQ(chunks.size(), 2u);
  // Bytes read but still held in a worker's buffer count as missing, so the record's total matches
  // what was handed on.
  EXPECT_EQ(TotalSize(chunks), size - received_at_end);
  EXPECT_EQ(ResumeFileSize(dir / "a.bin.!dl"), size);
  // Each missing range is the tail of a stalled one; its head is in the partial file.
  const std::string partial = ReadFile(dir / "a.bin.!tmp");
  EXPECT_TRUE(partial.compare(0, size / 2, content, 0, size / 2) == 0);
  for (const TDownloadRange& range : stalled) {
    const auto chunk = std::find_if(chunks.begin(), chunks.end(), [&](const TDownloadRange& c) { return c.Last == range.Last; });
    ASSERT_NE(chunk, chunks.end());
    // Each stalled range had handed on more than one million bytes before the stop.
    EXPECT_GT(chunk->First, range.First + 1000000);
    const size_t first = static_cast<size_t>(range.First);
    const size_t handed = static_cast<size_t>(chunk->First - range.First);
    EXPECT_TRUE(partial.compare(first, handed, content, first, handed) == 0) << range.First;
  }

  const size_t before = server.RequestCount();
  // The replaced handler serves everything normally for the resumed run.
  server.SetHandler(ServeContent(content));
  THttpDownload again(2, clock);
  DownloadWatch watch(again);
  again.Start(server.Url("/a.bin"), dir.Path(), size);
  ASSERT_TRUE(watch.Wait());
  EXPECT_EQ(watch.Completions(), 1) << again.ErrorText();
  // The resumed download's first progress report already includes the bytes kept from the first
  // run.
  EXPECT_GT(watch.FirstReceived(), received_at_end);
  EXPECT_TRUE(ReadFile(dir / "a.bin") == content);
  std::vector<HttpTestRequest> second = server.Requests();
  // Drops the requests of the first run, leaving only those of the resumed download.
  second.erase(second.begin(), second.begin() + static_cast<std::ptrdiff_t>(before));
  const std::vector<TDownloadRange> fetched = RequestedRanges(second);
  EXPECT_EQ(Joined(fetched), Joined(chunks));
}

TEST(HttpDownload, StartsAfreshWhenTheResumeRecordCannotBeTrusted) {
  const std::string content = RandomBytes(2 * kMiB);
  struct Case {
    const char* label;
    std::string record;
    std::string partial;
  };
  const std::string size = std::to_string(2 * kMiB);
  // Size mismatch; a partial file shorter than the present bytes the record implies (the record
  // lists 0-999 as missing, yet the partial file ends at 1000); and a record without a chunk list.
  // Each case must be discarded.
  const std::vector<Case> cases = {
      {"another size, longer partial file", "[Setup]\nFileSize=999\n[Chunks]\nChunk000=0-998\n", std::string(3 * kMiB, 'j')},
      {"partial file shorter than the record says", "[Setup]\nFileSize=" + size + "\n[Chunks]\nChunk000=0-999\n",
       std::string(1000, 'j')},
      {"no ranges listed", "[Setup]\nFileSize=" + size + "\n", std::string(2 * kMiB, 'j')},
  };
  for (const Case& c : cases) {
    const TempFolder dir;
    WriteFile(dir / "a.bin.!dl", c.record);
    WriteFile(dir / "a.bin.!tmp", c.partial);
    HttpTestServer server(ServeContent(content));
    FakeClock clock;
    {
      THttpDownload download(2, clock);
      DownloadWatch watch(download);
      download.Start(server.Url("/a.bin"), dir.Path(), 0);
      ASSERT_TRUE(watch.Wait()) << c.label;
      EXPECT_EQ(watch.Completions(), 1) << c.label << ": " << download.ErrorText();
    }
    EXPECT_TRUE(ReadFile(dir / "a.bin") == content) << c.label;
    const std::vector<TDownloadRange> fetched = RequestedRanges(server.Requests());
    // Starting over fetches the whole file once, with nothing taken from the partial file.
    EXPECT_EQ(Joined(fetched), (std::vector<TDownloadRange>{{0, 2 * kMiB - 1}})) << c.label;
  }
}

// A server that serves a 5 GiB file made up on the fly, of which the resume file lists two ranges
// as missing, across the 2 GiB and the 4 GiB lines.
TEST(HttpDownload, PlacesRangesBeyondTwoAndFourGiB) {
  const int64_t size = 5 * 1024 * kMiB;
  // Each range straddles a line: 2^31 for the first and 2^32 for the second.
  const std::vector<TDownloadRange> missing = {{(int64_t{1} << 31) - 1000, (int64_t{1} << 31) + kMiB},
                                               {(int64_t{1} << 32) - 1000, (int64_t{1} << 32) + 5000}};
  // Each byte is a function of its offset, so any placed byte can be checked without holding five
  // GiB in memory.
  const auto byte_at = [](int64_t offset) { return static_cast<char>((offset * 131 + (offset >> 20)) & 0xFF); };
  HttpTestServer server([&](const HttpTestRequest& request) {
    const std::optional<test::HttpByteRange> range = request.Range();
    // Any request without a closed range is rejected, so the download must work from the given
    // size and the record, with no probe.
    if (!range || !range->last) return test::TextResponse({}, 400, "Bad Request");
    std::string body;
    for (int64_t offset = range->first; offset <= *range->last; ++offset) body += byte_at(offset);
    HttpTestResponse response = test::TextResponse(std::move(body), 206, "Partial Content");
    response.headers.emplace_back("Content-Range", "bytes " + std::to_string(range->first) + "-" +
                                                       std::to_string(*range->last) + "/" + std::to_string(size));
    return response;
  });
  const TempFolder dir;
  std::string record = "[Setup]\nFileSize=" + std::to_string(size) + "\n[Chunks]\n";
  for (size_t i = 0; i < missing.size(); ++i) {
    // The two-digit prefix gives well-formed keys only while there are fewer than ten entries.
    record += "Chunk00" + std::to_string(i) + "=" + std::to_string(missing[i].First) + "-" + std::to_string(missing[i].Last) + "\n";
  }
  WriteFile(dir / "big.pak.!dl", record);
  // What the record says is present lies in a partial file of the whole length.
  WriteFile(dir / "big.pak.!tmp", "");
  // The partial file is extended to the full length with zeros, as a complete partial file would
  // be.
  std::filesystem::resize_file(dir / "big.pak.!tmp", static_cast<uintmax_t>(size));
  FakeClock clock;
  {
    THttpDownload download(1, clock);
    DownloadWatch watch(download);
    download.Start(server.Url("/big.pak"), dir.Path(), size);
    ASSERT_TRUE(watch.Wait());
    EXPECT_EQ(watch.Completions(), 1) << download.ErrorText();
    // The received count includes the bytes the record lists as present, not only the fetched
    // ones.
    EXPECT_EQ(download.ReceivedBytes(), size);
  }
  std::ifstream in(dir / "big.pak", std::ios::binary);
  for (const TDownloadRange& range : missing) {
    std::string placed(static_cast<size_t>(range.Size()), '\0');
    in.seekg(range.First);
    in.read(placed.data(), static_cast<std::streamsize>(placed.size()));
    ASSERT_TRUE(in.good());
    for (int64_t offset = range.First; offset <= range.Last; ++offset) {
      ASSERT_EQ(placed[static_cast<size_t>(offset - range.First)], byte_at(offset)) << offset;
    }
  }
  std::vector<TDownloadRange> asked = RequestedRanges(server.Requests());
  std::sort(asked.begin(), asked.end(), [](const TDownloadRange& x, const TDownloadRange& y) { return x.First < y.First; });
  // Exactly the missing ranges were asked for, and nothing else.
  EXPECT_EQ(asked, missing);
}

}  // namespace
}  // namespace corvane
