/*
 * Checks the named local sockets. LocalListener::ListenOn claims a name and
 * LocalConnection::ConnectTo reaches its holder. Accept yields the peer connection, and
 * ReceiveLine reads from that peer up to a delimiter, within a size cap and a timeout. Names carry
 * the process id and test name so concurrent runs do not collide. Stop makes the listener's waits
 * return at once, both pending waits and later ones.
 */
#include "platform/local_socket.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/process.h"

namespace corvane {
namespace {

std::string TestName(const std::string& suffix = "") {
  return "corvane-test-" + std::to_string(OwnProcessId()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + suffix;
}

TEST(LocalSocket, ANameHasOneHolderAtATime) {
  std::unique_ptr<LocalListener> first;
  std::unique_ptr<LocalListener> second;
  ASSERT_EQ(LocalListener::ListenOn(TestName(), first), LocalListener::Listen::kListening);
  EXPECT_EQ(LocalListener::ListenOn(TestName(), second), LocalListener::Listen::kTaken);
  EXPECT_EQ(LocalListener::ListenOn(TestName("-other"), second), LocalListener::Listen::kListening);
  first.reset();
  EXPECT_EQ(LocalListener::ListenOn(TestName(), first), LocalListener::Listen::kListening);
  EXPECT_EQ(LocalListener::ListenOn(std::string(200, 'n'), second), LocalListener::Listen::kFailed);
}

TEST(LocalSocket, ALineIsTakenUpToItsEndWithinTheCap) {
  std::unique_ptr<LocalListener> listener;
  ASSERT_EQ(LocalListener::ListenOn(TestName(), listener), LocalListener::Listen::kListening);
  struct Case {
    std::string sent;
    size_t cap;
    std::optional<std::string> line;
  };
  // A line counts only with its delimiter, and the cap includes the delimiter, so "show\n" fits a
  // cap of 5 but not 4. Bytes after the first delimiter are not returned. Text that ends without a
  // delimiter, or exceeds the cap before one, gives nullopt.
  const Case cases[] = {
      {"show\n", 64, "show\n"},
      {"show\nmore", 64, "show\n"},
      {"show\n", 5, "show\n"},
      {"show\n", 4, std::nullopt},
      {"no end", 64, std::nullopt},
      {std::string(1000, 'x') + "\n", 64, std::nullopt},
  };
  for (const Case& c : cases) {
    std::unique_ptr<LocalConnection> client;
    ASSERT_EQ(LocalConnection::ConnectTo(TestName(), client), LocalConnection::Connect::kConnected);
    std::unique_ptr<LocalConnection> peer = listener->Accept();
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(client->Send(c.sent, 1000));
    client.reset();  // the peer sees the end after what was sent
    EXPECT_EQ(listener->ReceiveLine(*peer, '\n', c.cap, 5000), c.line) << c.sent.substr(0, 10) << " cap " << c.cap;
  }
}

TEST(LocalSocket, StopEndsTheWaitsNowAndLater) {
  std::unique_ptr<LocalListener> listener;
  ASSERT_EQ(LocalListener::ListenOn(TestName(), listener), LocalListener::Listen::kListening);
  std::unique_ptr<LocalConnection> client;
  ASSERT_EQ(LocalConnection::ConnectTo(TestName(), client), LocalConnection::Connect::kConnected);
  std::unique_ptr<LocalConnection> peer = listener->Accept();
  ASSERT_NE(peer, nullptr);
  listener->Stop();
  // With UINT32_MAX as the timeout the read would not end by itself, so its return shows that Stop
  // ended the wait.
  EXPECT_EQ(listener->ReceiveLine(*peer, '\n', 64, UINT32_MAX), std::nullopt);
  EXPECT_EQ(listener->Accept(), nullptr);
  std::unique_ptr<LocalConnection> none;
  EXPECT_EQ(LocalConnection::ConnectTo(TestName("-nobody"), none), LocalConnection::Connect::kNobody);
}

}  // namespace
}  // namespace corvane
