/*
 * Tests the HTTP response reader by feeding `ReadResponseHead` and `ReadResponseBody` scripted
 * receives from a `MemoryHttpInput`, where each string is one receive. `ReadResponse` runs the two
 * readers in that order on one `THttpHeader`, and it reads the body only if the head completed.
 * Its sink collects the pieces the body reader hands out. The cases cover Content-Length and
 * chunked framing under many ways of splitting the bytes, empty receives, the stop flag, a
 * refusing sink, head size limits, range checks, reuse of a header object and `ChunkSizeValue` on
 * its own.
 */
#include "net/http/http_response_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "support/memory_http_input.h"

namespace corvane {
namespace {

using test::MemoryHttpInput;
using test::SplitEvery;

// Records one read: whether the head and the body each completed, the body pieces joined, each
// piece's size as handed to the sink, and `ContentLength` as it stands after the body read.
struct Outcome {
  bool head = false;
  bool body = false;
  std::string document;
  std::vector<size_t> piece_sizes;
  int64_t content_length = 0;
};

// If the head fails, the outcome comes back with `head` false and every other field at its
// default, so body expectations in the callers never see a half-run read.
Outcome ReadResponse(std::vector<std::string> receives, const std::atomic<bool>& stop) {
  MemoryHttpInput input(std::move(receives));
  THttpHeader response;
  Outcome outcome;
  outcome.head = ReadResponseHead(input, response);
  if (!outcome.head) return outcome;
  // The sink always returns true so reading goes on. It also adds each piece's size to
  // `response.Received` on the same header the body reader is using.
  const auto keep = [&](std::string_view piece) {
    outcome.document.append(piece);
    outcome.piece_sizes.push_back(piece.size());
    response.Received += static_cast<int64_t>(piece.size());
    return true;
  };
  outcome.body = ReadResponseBody(input, response, keep, stop);
  outcome.content_length = response.ContentLength;
  return outcome;
}

// Runs with a stop flag that is never set, so only the input and the sink can end the body.
Outcome ReadResponse(std::vector<std::string> receives) {
  const std::atomic<bool> running{false};
  return ReadResponse(std::move(receives), running);
}

// A head with chunked transfer coding and no Content-Length, for appending chunk lines to.
constexpr const char* kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

// `complete` is what the body read must return. `document` is what must have reached the sink,
// even when the read fails partway.
struct BodyCase {
  const char* label;
  std::string wire;
  bool complete;
  std::string document;
};

// Every case is read whole and cut into pieces of several sizes, so that line ends, chunk-size
// lines and the CR LF after chunk data fall across receives.
TEST(HttpResponseBody, IsFramedAlikeHoweverTheBytesArrive) {
  // The chunked long case declares its size as hex 4e20, which is 20000, so both long cases carry
  // this same body.
  const std::string twenty_k(20000, 'z');
  // Content-Length bodies stop at the declared count ("EXTRA" is left unread), and a missing or
  // negative length means an empty body. A chunk size of 2^63 is refused before any data, while
  // 2^63-1 is accepted and fails only when the data runs out.
  const std::vector<BodyCase> cases = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", true, "hello"},
      {"no length means empty", "HTTP/1.1 200 OK\r\n\r\nnot read", true, ""},
      {"negative length means empty", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nnot read", true, ""},
      {"length cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello", false, "hello"},
      {"long length", "HTTP/1.1 200 OK\r\nContent-Length: 20000\r\n\r\n" + twenty_k, true, twenty_k},
      {"chunked", std::string(kChunkedHead) + "5\r\nhello\r\n0\r\n\r\n", true, "hello"},
      {"chunked extensions and blanks", std::string(kChunkedHead) + "3;name=v\r\nabc\r\n 2 \r\nde\r\n\t1\t;x\r\nf\r\n0;end\r\n\r\n",
       true, "abcdef"},
      {"chunked upper-case hex", std::string(kChunkedHead) + "A\r\n0123456789\r\n00\r\n", true, "0123456789"},
      {"chunked lone LF lines", std::string(kChunkedHead) + "5\nhello\r\n0\n", true, "hello"},
      {"chunked long chunk", std::string(kChunkedHead) + "4e20\r\n" + twenty_k + "\r\n0\r\n\r\n", true, twenty_k},
      {"chunked bad size", std::string(kChunkedHead) + "zz\r\nhello\r\n0\r\n\r\n", false, ""},
      {"chunked empty size line", std::string(kChunkedHead) + "\r\nhello\r\n0\r\n\r\n", false, ""},
      {"chunked without last chunk", std::string(kChunkedHead) + "5\r\nhello\r\n", false, "hello"},
      {"chunked data cut short", std::string(kChunkedHead) + "9\r\nhello", false, "hello"},
      {"chunked data without CR LF", std::string(kChunkedHead) + "5\r\nhelloXY0\r\n\r\n", false, "hello"},
      {"chunked data with CR only", std::string(kChunkedHead) + "5\r\nhello\r", false, "hello"},
      {"chunked size beyond 63 bits", std::string(kChunkedHead) + "8000000000000000\r\nhello\r\n0\r\n\r\n", false, ""},
      {"chunked size of 63 bits", std::string(kChunkedHead) + "7fffffffffffffff\r\nhello", false, "hello"},
  };
  for (const BodyCase& c : cases) {
    // Sizes 1 to 3 put nearly every boundary in its own receive, 7 is an odd stride, and 4096
    // keeps most heads whole.
    for (const size_t piece_size : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{4096}}) {
      const Outcome outcome = ReadResponse(SplitEvery(c.wire, piece_size));
      SCOPED_TRACE(std::string(c.label) + ", pieces of " + std::to_string(piece_size));
      ASSERT_TRUE(outcome.head);
      EXPECT_EQ(outcome.body, c.complete);
      EXPECT_EQ(outcome.document, c.document);
      // Even a 20000-byte body must reach the sink in pieces no larger than the block socket's
      // buffer.
      for (const size_t size : outcome.piece_sizes) EXPECT_LE(size, size_t{TBlockSocket::kBufferSize});
    }
  }
}

// The CR after each chunk's data ends one receive and its LF opens the next. The reader must take
// that LF as the rest of the CR LF and not as the start of the next size line. The 8 is 5 bytes
// plus 3.
TEST(HttpResponseBody, TakesBothBytesAfterChunkDataWhenTheCrArrivesAlone) {
  const Outcome outcome = ReadResponse({std::string(kChunkedHead) + "5\r\nhello\r", "\n3\r\nabc\r", "\n0\r\n\r\n"});
  EXPECT_TRUE(outcome.body);
  EXPECT_EQ(outcome.document, "helloabc");
  EXPECT_EQ(outcome.content_length, 8);
}

TEST(HttpResponseBody, EndsWhenAReadGetsNothingAtAll) {
  // An empty receive is a wait that timed out. The read that meets it still hands out what was
  // buffered; only a read that gets nothing at all ends the body.
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nab";
  const Outcome one_wait = ReadResponse({head, "", "cd"});
  EXPECT_TRUE(one_wait.body);
  EXPECT_EQ(one_wait.document, "abcd");
  // Two empty receives in a row leave a read with nothing at all, so the body fails after only the
  // two bytes that came with the head.
  const Outcome two_waits = ReadResponse({head, "", "", "cd"});
  EXPECT_FALSE(two_waits.body);
  EXPECT_EQ(two_waits.document, "ab");
}

// With the stop flag set from the start, both framings fail. After that, with the flag clear, a
// sink that refuses its first piece fails the read even though all five bytes are there.
TEST(HttpResponseBody, StopsWhenTheSinkRefusesOrTheStopIsSet) {
  const std::string wire = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
  const std::atomic<bool> stopped{true};
  EXPECT_FALSE(ReadResponse({wire}, stopped).body);
  EXPECT_FALSE(ReadResponse({std::string(kChunkedHead) + "5\r\nhello\r\n0\r\n\r\n"}, stopped).body);

  MemoryHttpInput input({wire});
  THttpHeader response;
  ASSERT_TRUE(ReadResponseHead(input, response));
  const std::atomic<bool> running{false};
  EXPECT_FALSE(ReadResponseBody(input, response, [](std::string_view) { return false; }, running));
}

// Returns `count` copies of `line`, each ending in CR LF.
std::string HeaderLines(int count, const std::string& line) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += line + "\r\n";
  return lines;
}

// The status line and the closing empty line count toward `kMaxHeadLines`. If it were 100, one
// status line, 98 header lines and one empty line (100) pass, and 99 header lines (101) fail. The
// eight long lines start with a blank, and together they add about 72000 bytes to the head.
TEST(HttpResponseHeadReader, EndsAtTheEmptyLineAndRefusesHeadsBeyondItsLimits) {
  struct Case {
    const char* label;
    std::string wire;
    bool complete;
  };
  const std::string long_line(9000, 'v');
  const std::vector<Case> cases = {
      {"ordinary", "HTTP/1.1 200 OK\r\nA: 1\r\n\r\nbody", true},
      {"cut short", "HTTP/1.1 200 OK\r\nA: 1\r\n", false},
      {"status line only", "HTTP/1.1 200 OK", false},
      {"most lines allowed", "HTTP/1.1 200 OK\r\n" + HeaderLines(kMaxHeadLines - 2, "A: 1") + "\r\n", true},
      {"one line too many", "HTTP/1.1 200 OK\r\n" + HeaderLines(kMaxHeadLines - 1, "A: 1") + "\r\n", false},
      {"without end", "HTTP/1.1 200 OK\r\n" + HeaderLines(10 * kMaxHeadLines, "A: 1"), false},
      {"too many bytes", "HTTP/1.1 200 OK\r\nA: 1\r\n" + HeaderLines(8, " " + long_line) + "\r\n", false},
      {"line longer than the buffer", "HTTP/1.1 200 OK\r\nA: " + std::string(10000, 'v') + "\r\n\r\n", false},
      {"inconsistent range", "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 5-9/10\r\nA: 1\r\n\r\n", false},
  };
  for (const Case& c : cases) {
    // Each head arrives in receives of 1000 bytes, so the long heads span many reads.
    MemoryHttpInput input(SplitEvery(c.wire, 1000));
    THttpHeader response;
    EXPECT_EQ(ReadResponseHead(input, response), c.complete) << c.label;
  }
}

// Content-Range starting at 0 does not match the 50 the caller set in `RangeStart`. The reader
// fails with a fault text naming both values and reads no headers after that line, so header A
// stays unset.
TEST(HttpResponseHeadReader, StopsReadingAtAnInconsistentRange) {
  MemoryHttpInput input({"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-9/100\r\nA: 1\r\n\r\n"});
  THttpHeader response;
  response.RangeStart = 50;
  EXPECT_FALSE(ReadResponseHead(input, response));
  EXPECT_EQ(response.RangeFault(), "Content-Range Assert0<>50");
  EXPECT_EQ(response.GetHeader("A"), "");
}

// One header object is reused for two heads. Content-Length, content coding and Location from the
// redirect must all be cleared by the second head, which sets only chunked coding.
TEST(HttpResponseHeadReader, ForgetsTheHeadOfTheResponseBefore) {
  MemoryHttpInput input({"HTTP/1.1 302 Found\r\nLocation: http://h/b\r\nContent-Length: 9\r\n"
                         "Content-Encoding: gzip\r\n\r\n",
                         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"});
  THttpHeader response;
  ASSERT_TRUE(ReadResponseHead(input, response));
  EXPECT_EQ(response.ContentLength, 9);
  ASSERT_TRUE(ReadResponseHead(input, response));
  EXPECT_EQ(response.StatusCode, 200);
  EXPECT_EQ(response.ContentLength, 0);
  EXPECT_EQ(response.ContentCodingBits(), 0);
  EXPECT_EQ(response.GetHeader("Location"), "");
  EXPECT_TRUE(response.IsChunked());
}

// Hex digits of either case may be wrapped in blanks or tabs and are read up to a `;`. Leading
// zeros do not count toward overflow. A result of -1 marks any failure: an empty or blank line,
// digits split by a blank, a sign, an 0x prefix, or a value past `INT64_MAX`.
TEST(ChunkSize, IsReadFromHexDigitsBeforeAnyExtension) {
  struct Case {
    const char* line;
    int64_t size;
  };
  for (const Case& c : std::vector<Case>{{"5", 5},
                                         {"0", 0},
                                         {"000", 0},
                                         {"1a", 26},
                                         {"1A", 26},
                                         {" 10 ", 16},
                                         {"\t10\t", 16},
                                         {"5;name=value", 5},
                                         {"5 ; name", 5},
                                         {"7fffffffffffffff", INT64_MAX},
                                         {"00007fffffffffffffff", INT64_MAX},
                                         {"8000000000000000", -1},
                                         {"ffffffffffffffffff", -1},
                                         {"", -1},
                                         {" ", -1},
                                         {";x", -1},
                                         {"zz", -1},
                                         {"5 5", -1},
                                         {"-1", -1},
                                         {"+5", -1},
                                         {"0x5", -1}}) {
    EXPECT_EQ(ChunkSizeValue(c.line), c.size) << '"' << c.line << '"';
  }
}

}  // namespace
}  // namespace corvane
