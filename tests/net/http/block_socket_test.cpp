/*
 * Tests TBlockSocket, a blocking TCP client with its own receive buffer, against peers on the
 * loopback address. LoopbackTcpServer runs a script for each accepted connection. StalledListener
 * gives a port whose connection attempts do not complete. The cases cover argument checks, refusal
 * and timeouts, line splitting on CR and LF, bounded reads of raw bytes, and the codes and texts
 * left in LastError and LastErrorText. They also cover Close from another thread ending a blocked
 * call, and the cap on a single send.
 */
#include "net/http/block_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket_layer.h"
#include "support/loopback_tcp_server.h"
#include "support/stalled_listener.h"

namespace corvane {
namespace {

using test::LoopbackTcpServer;
using test::StalledListener;
using test::TcpTestConnection;

// Generous for a loopback connection. The timeout tests pass their own short values instead.
constexpr int kConnectTimeoutMs = 10000;
// Bounds a wait that only a fault would make long.
constexpr auto kHangLimit = std::chrono::seconds(20);

// A peer that sends the bytes and then holds the connection open until the server goes.
LoopbackTcpServer::Script SendThenHold(std::string bytes) {
  // Pause(UINT32_MAX) keeps the connection open with nothing more sent, so reads meet a silent
  // peer rather than a close.
  return [bytes](TcpTestConnection& connection) {
    if (connection.Send(bytes)) connection.Pause(UINT32_MAX);
  };
}

// A peer that sends the bytes and closes.
LoopbackTcpServer::Script SendThenClose(std::string bytes) {
  return [bytes](TcpTestConnection& connection) { connection.Send(bytes); };
}

// A port on which nothing listens: connection attempts are refused.
int ClosedPort() {
  // The server is destroyed when the function returns, so the port had a listener a moment ago and
  // has none now.
  const LoopbackTcpServer server([](TcpTestConnection&) {});
  return server.Port();
}

void ConnectTo(TBlockSocket& socket, const LoopbackTcpServer& server) {
  ASSERT_TRUE(socket.Connect("127.0.0.1", server.Port(), kConnectTimeoutMs)) << socket.LastErrorText();
}

// Stands for the port of a live server, so that only the named flaw can stop the connection.
constexpr int kLivePort = -1000;

struct BadTarget {
  const char* host;
  int port;
};

class ConnectRejects : public ::testing::TestWithParam<BadTarget> {};

// Each bad target must be refused before any connection is made. The live server records no
// connection, and the error is an invalid argument rather than a refusal. The bad targets are an
// empty host and ports 0, -1 and 65536.
TEST_P(ConnectRejects, WithoutConnecting) {
  const LoopbackTcpServer server([](TcpTestConnection&) {});
  TBlockSocket socket;
  // kLivePort is replaced here by the real port of the server.
  const int port = GetParam().port == kLivePort ? server.Port() : GetParam().port;
  EXPECT_FALSE(socket.Connect(GetParam().host, port, kConnectTimeoutMs));
  EXPECT_FALSE(socket.Connected());
  EXPECT_EQ(socket.LastError(), wsa::kInvalidArgument);
  EXPECT_EQ(server.ConnectionCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(BlockSocket, ConnectRejects,
                         ::testing::Values(BadTarget{"", kLivePort}, BadTarget{"127.0.0.1", 0},
                                           BadTarget{"127.0.0.1", -1}, BadTarget{"127.0.0.1", 65536}));

TEST(BlockSocket, RefusedConnectionFails) {
  TBlockSocket socket;
  EXPECT_FALSE(socket.Connect("127.0.0.1", ClosedPort(), kConnectTimeoutMs));
  EXPECT_FALSE(socket.Connected());
  EXPECT_EQ(socket.LastError(), wsa::kConnectionRefused);
}

// With a 200 ms limit the attempt ends as timed out. PeerText still names the address that was
// tried.
TEST(BlockSocket, ConnectionThatNeverCompletesTimesOut) {
  const StalledListener listener;
  TBlockSocket socket;
  EXPECT_FALSE(socket.Connect("127.0.0.1", listener.Port(), 200));
  EXPECT_FALSE(socket.Connected());
  EXPECT_EQ(socket.LastError(), wsa::kTimedOut);
  EXPECT_EQ(socket.LastErrorText().rfind("10060:", 0), 0u) << socket.LastErrorText();
  EXPECT_EQ(socket.PeerText(), "127.0.0.1:" + std::to_string(listener.Port()));
}

// localhost must be resolved, and the reported peer is the numeric address actually connected to.
TEST(BlockSocket, HostNameConnectsToAResolvedAddress) {
  const LoopbackTcpServer server(SendThenHold(""));
  TBlockSocket socket;
  ASSERT_TRUE(socket.Connect("localhost", server.Port(), kConnectTimeoutMs)) << socket.LastErrorText();
  EXPECT_TRUE(socket.Connected());
  EXPECT_EQ(socket.PeerText(), "127.0.0.1:" + std::to_string(server.Port()));
}

TEST(BlockSocket, SendsWholeText) {
  std::promise<std::string> received;
  // The peer reads until five bytes have arrived or the connection ends, then hands over what it
  // got.
  const LoopbackTcpServer server([&received](TcpTestConnection& connection) {
    std::string bytes;
    while (bytes.size() < 5 && connection.ReceiveSome(bytes, 5)) {
    }
    received.set_value(bytes);
  });
  TBlockSocket socket;
  ConnectTo(socket, server);
  EXPECT_EQ(socket.SendText("hello"), 5);
  EXPECT_EQ(received.get_future().get(), "hello");
}

// SendText returns 0 both before any Connect and after Close. After Close it also records
// not-connected.
TEST(BlockSocket, SendWithoutConnectionSendsNothing) {
  const LoopbackTcpServer server(SendThenHold(""));
  TBlockSocket never_connected;
  EXPECT_EQ(never_connected.SendText("x"), 0);
  TBlockSocket closed;
  ConnectTo(closed, server);
  EXPECT_TRUE(closed.Close());
  EXPECT_EQ(closed.SendText("x"), 0);
  EXPECT_EQ(closed.LastError(), wsa::kNotConnected);
}

struct LineCase {
  const char* label;
  std::string bytes;  // what the peer sends before it closes
  std::vector<std::string> lines;
};

class ReadLineFromPeer : public ::testing::TestWithParam<LineCase> {};

// Reads lines until ReadLine fails; every case ends with a failure once the peer has closed.
TEST_P(ReadLineFromPeer, GivesLinesThenFails) {
  const LoopbackTcpServer server(SendThenClose(GetParam().bytes));
  TBlockSocket socket;
  ConnectTo(socket, server);
  // The loop stops one line past the expected count, so a case that wrongly gives extra lines
  // still ends.
  std::vector<std::string> lines;
  std::string line;
  while (lines.size() <= GetParam().lines.size() && socket.ReadLine(line)) lines.push_back(line);
  EXPECT_EQ(lines, GetParam().lines);
  EXPECT_FALSE(socket.ReadLine(line));
}

// This line is two bytes shorter than the buffer, so the line plus CR LF fill it exactly. One more
// byte makes it overflow, and then no line is given.
const std::string kLongLine(TBlockSocket::kBufferSize - 2, 'x');

// A lone CR or a lone LF ends a line, and the byte after it starts the next line. LF followed by
// CR counts as one pair, but two LFs give an empty line between them. Text with no terminator
// before the close gives no line, while a CR as the last byte before the close does give one.
INSTANTIATE_TEST_SUITE_P(
    BlockSocket, ReadLineFromPeer,
    ::testing::Values(
        LineCase{"StatusLineAndEmptyLine", "HTTP/1.1 200 OK\r\n\r\n", {"HTTP/1.1 200 OK", ""}},
        LineCase{"LoneLineFeedKeepsNextByte", "a\nb\r\n", {"a", "b"}},
        LineCase{"LoneCarriageReturnKeepsNextByte", "a\rb\r\n", {"a", "b"}},
        LineCase{"LineFeedCarriageReturnIsOnePair", "a\n\rb\r\n", {"a", "b"}},
        LineCase{"TwoLineFeedsAreTwoLines", "a\n\nb\r\n", {"a", "", "b"}},
        LineCase{"PeerClosesBeforeTerminator", "HTTP/1.1 200", {}},
        LineCase{"TerminatorAsLastByteBeforeClose", "last\r", {"last"}},
        LineCase{"LongestLineThatFits", kLongLine + "\r\n", {kLongLine}},
        LineCase{"LineAndTerminatorOverflowBuffer", kLongLine + "x\r\n", {}},
        LineCase{"LineFillsWholeBuffer", std::string(TBlockSocket::kBufferSize + 10, 'y'), {}}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

TEST(BlockSocket, TerminatorSplitAcrossReceivesIsOnePair) {
  const LoopbackTcpServer server([](TcpTestConnection& connection) {
    // The pause lets the first part arrive on its own, so that the CR is the last byte buffered.
    if (connection.Send("HTTP/1.1 200 OK\r") && connection.Pause(100)) connection.Send("\nX-A: 1\r\n");
  });
  TBlockSocket socket;
  ConnectTo(socket, server);
  std::string line;
  // The LF that arrives in the next receive pairs with the buffered CR, so no empty line appears
  // between the two lines.
  ASSERT_TRUE(socket.ReadLine(line));
  EXPECT_EQ(line, "HTTP/1.1 200 OK");
  ASSERT_TRUE(socket.ReadLine(line));
  EXPECT_EQ(line, "X-A: 1");
}

// Here the CR is the last byte and the peer stays silent. After the 100 ms receive wait the line
// fails with a timeout instead of being returned, unlike a CR followed by a close.
TEST(BlockSocket, TerminatorWhosePartnerNeverComesFailsTheLine) {
  const LoopbackTcpServer server(SendThenHold("HTTP/1.1 200 OK\r"));
  TBlockSocket socket;
  socket.SetReceiveWait(100);
  ConnectTo(socket, server);
  std::string line;
  EXPECT_FALSE(socket.ReadLine(line));
  EXPECT_EQ(socket.LastError(), wsa::kTimedOut);
}

struct PieceCase {
  int wanted;
  int largest;  // no piece may be longer
};

class ReadBytesPieces : public ::testing::TestWithParam<PieceCase> {};

// Whatever the wanted count, no piece exceeds largest, and the pieces together rebuild the
// 20000-byte stream exactly.
TEST_P(ReadBytesPieces, DeliverTheStreamInBoundedPieces) {
  std::string stream(20000, '\0');
  for (size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<char>('a' + i % 23);
  const LoopbackTcpServer server(SendThenClose(stream));
  TBlockSocket socket;
  ConnectTo(socket, server);
  std::string received;
  std::string_view piece;
  while (socket.ReadBytes(GetParam().wanted, piece) > 0) {
    EXPECT_LE(piece.size(), static_cast<size_t>(GetParam().largest));
    received += piece;
  }
  EXPECT_EQ(received, stream);
}

// Zero, negative and over-large counts all give pieces of at most 9216 bytes. Smaller counts set
// the bound themselves.
INSTANTIATE_TEST_SUITE_P(BlockSocket, ReadBytesPieces,
                         ::testing::Values(PieceCase{0, 9216}, PieceCase{20000, 9216}, PieceCase{-5, 9216},
                                           PieceCase{9216, 9216}, PieceCase{100, 100}, PieceCase{1, 1}));

TEST(BlockSocket, ReadBytesGivesWhatIsBufferedWhenNoMoreArrives) {
  // One segment, so that the line and the 40 bytes after it arrive in one receive.
  const LoopbackTcpServer server(SendThenHold("line\r\n" + std::string(40, 'b')));
  TBlockSocket socket;
  socket.SetReceiveWait(100);
  ConnectTo(socket, server);
  std::string line;
  ASSERT_TRUE(socket.ReadLine(line));
  std::string_view piece;
  // Asking for 100 bytes returns the 40 already buffered and records the timeout. The next call
  // finds nothing and returns 0.
  EXPECT_EQ(socket.ReadBytes(100, piece), 40);
  EXPECT_EQ(piece, std::string(40, 'b'));
  EXPECT_EQ(socket.LastError(), wsa::kTimedOut);
  EXPECT_EQ(socket.LastErrorText().rfind("10060:", 0), 0u) << socket.LastErrorText();
  EXPECT_EQ(socket.ReadBytes(100, piece), 0);
}

// Once the peer has closed and its bytes are read, ReadBytes returns 0 and an empty piece.
TEST(BlockSocket, ReadAfterPeerClosedGivesNothing) {
  const LoopbackTcpServer server(SendThenClose("ab"));
  TBlockSocket socket;
  ConnectTo(socket, server);
  std::string_view piece;
  std::string received;
  while (socket.ReadBytes(10, piece) > 0) received += piece;
  EXPECT_EQ(received, "ab");
  EXPECT_EQ(socket.ReadBytes(10, piece), 0);
  EXPECT_TRUE(piece.empty());
}

TEST(BlockSocket, ConnectAgainStartsWithEmptyBuffer) {
  const LoopbackTcpServer server(SendThenClose("first\r\nleft over"));
  TBlockSocket socket;
  ConnectTo(socket, server);
  std::string line;
  ASSERT_TRUE(socket.ReadLine(line));
  // Connecting again drops "left over" from the first connection, so the new connection starts at
  // its own first line.
  ConnectTo(socket, server);
  ASSERT_TRUE(socket.ReadLine(line));
  EXPECT_EQ(line, "first");
}

TEST(BlockSocket, CloseFromAnotherThreadEndsABlockedRead) {
  const LoopbackTcpServer server(SendThenHold(""));
  TBlockSocket socket;
  // With a receive wait of -1 the read is not expected to end by timeout. kHangLimit bounds the
  // test if Close does not end it.
  socket.SetReceiveWait(-1);
  ConnectTo(socket, server);
  std::promise<void> reading;
  auto read = std::async(std::launch::async, [&] {
    reading.set_value();
    std::string line;
    return socket.ReadLine(line);
  });
  reading.get_future().wait();
  // Usually the reader is inside its wait by now; either way it must fail with a recorded error.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  socket.Close();
  ASSERT_EQ(read.wait_for(kHangLimit), std::future_status::ready);
  EXPECT_FALSE(read.get());
  EXPECT_FALSE(socket.Connected());
  // Depending on where the reader was when Close ran, it records either interrupted or not
  // connected.
  EXPECT_TRUE(socket.LastError() == wsa::kInterrupted || socket.LastError() == wsa::kNotConnected)
      << socket.LastErrorText();
  EXPECT_FALSE(socket.LastErrorText().empty());
}

TEST(BlockSocket, CloseFromAnotherThreadEndsAConnectionAttempt) {
  const StalledListener listener;
  TBlockSocket socket;
  std::promise<void> connecting;
  // The stalled listener never completes the attempt and the timeout is -1, so the attempt must
  // end through Close.
  auto connect = std::async(std::launch::async, [&] {
    connecting.set_value();
    return socket.Connect("127.0.0.1", listener.Port(), -1);
  });
  connecting.get_future().wait();
  // Closing before the attempt has opened its socket would close nothing; keep closing until it ends.
  while (connect.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) socket.Close();
  EXPECT_FALSE(connect.get());
  EXPECT_FALSE(socket.Connected());
}

TEST(BlockSocket, WaitReadableTimesOut) {
  const LoopbackTcpServer server(SendThenHold(""));
  TBlockSocket socket;
  ConnectTo(socket, server);
  // A timed-out wait records kTimedOut. The next wait that succeeds resets the code to 0 and the
  // text to empty.
  EXPECT_FALSE(socket.WaitReadable(50));
  EXPECT_EQ(socket.LastError(), wsa::kTimedOut);
  EXPECT_TRUE(socket.WaitWritable(50));
  EXPECT_EQ(socket.LastError(), 0);
  EXPECT_TRUE(socket.LastErrorText().empty());
}

// Of the 70000 bytes, one SendText sends 65535 and reports that count. The other 4465 bytes are
// never sent, and the peer's total after Close confirms this.
TEST(BlockSocket, LongSendIsCutAtTheSixteenBitLimit) {
  std::promise<size_t> received;
  const LoopbackTcpServer server([&received](TcpTestConnection& connection) {
    std::string bytes;
    while (connection.ReceiveSome(bytes, 1 << 20)) {
    }
    received.set_value(bytes.size());
  });
  TBlockSocket socket;
  ConnectTo(socket, server);
  const std::string text(70000, 't');
  EXPECT_EQ(socket.SendText(text), 65535);
  socket.Close();
  EXPECT_EQ(received.get_future().get(), 65535u);
}

}  // namespace
}  // namespace corvane
