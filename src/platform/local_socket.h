#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// Local stream sockets of this machine, found by name. A name belongs to the user who runs the
// program (two users' programs never meet under the same name) and to the process that holds
// it: it is free again the moment that process ends, however it ends.

struct LocalEnd;

// One end of a connection between two programs of the same user.
class LocalConnection {
public:
  enum class Connect { kConnected, kNobody, kStranger, kFailed };

  // kNobody: no program holds the name, or it holds it but does not listen yet. kStranger: the
  // holder runs as another user; the connection is closed.
  static Connect ConnectTo(std::string_view name, std::unique_ptr<LocalConnection>& connection);

  explicit LocalConnection(std::unique_ptr<LocalEnd> end);
  ~LocalConnection();
  LocalConnection(const LocalConnection&) = delete;
  LocalConnection& operator=(const LocalConnection&) = delete;

  // Sends all of bytes within timeout_ms; false when the peer is gone or the time is up.
  bool Send(std::string_view bytes, uint32_t timeout_ms);
  // Reads until the text ends with terminator, the peer closes, cap bytes have come or timeout_ms
  // (UINT32_MAX: no limit) has passed. Nothing unless the terminator came within cap bytes; what follows it is dropped.
  std::optional<std::string> ReceiveLine(char terminator, size_t cap, uint32_t timeout_ms);

private:
  friend class LocalListener;
  std::unique_ptr<LocalEnd> end_;
};

// Holds a name and takes the connections made to it.
class LocalListener {
public:
  enum class Listen { kListening, kTaken, kFailed };

  // kTaken: another program holds the name now.
  static Listen ListenOn(std::string_view name, std::unique_ptr<LocalListener>& listener);

  explicit LocalListener(std::unique_ptr<LocalEnd> end);
  // Gives the name up.
  ~LocalListener();
  LocalListener(const LocalListener&) = delete;
  LocalListener& operator=(const LocalListener&) = delete;

  // Waits for the next peer that runs as the same user (others are closed unheard). Nothing once
  // Stop has been called.
  std::unique_ptr<LocalConnection> Accept();
  // Like LocalConnection::ReceiveLine, but also ends at Stop.
  std::optional<std::string> ReceiveLine(LocalConnection& peer, char terminator, size_t cap, uint32_t timeout_ms);
  // Any thread: ends Accept and ReceiveLine, now and from now on.
  void Stop();

private:
  std::unique_ptr<LocalEnd> end_;
  std::unique_ptr<LocalEnd> stop_;
};

}  // namespace corvane
