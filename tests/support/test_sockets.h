#pragma once

// The sockets of the test servers: the same calls on both systems. The system's socket headers
// stay in test_sockets.cpp, so that no test sees their macros (windows.h names such as WM_USER).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/system_handle.h"
#include "platform/udp_socket.h"

namespace corvane::test {

enum class TestSocketKind { kStream, kDatagram };

// For ListenTestSocket: as many waiting connections as the system keeps.
inline constexpr int kFullBacklog = -1;

// A new IPv4 socket that started programs do not inherit; not valid when the system has none to give.
SocketHandle NewTestSocket(TestSocketKind kind);
// The address of a loopback text, or nothing for any other: test servers never listen elsewhere.
bool LoopbackAddress(const std::string& text, uint32_t& address);
// Binds to at (port 0: a free one); the address bound, or nothing when the bind fails.
bool BindTestSocket(const SocketHandle& socket, const Ipv4Endpoint& at, Ipv4Endpoint& bound);
bool ListenTestSocket(const SocketHandle& socket, int backlog);
bool ConnectTestSocket(const SocketHandle& socket, const Ipv4Endpoint& to);
// A connection the listener has waiting.
SocketHandle AcceptTestConnection(const SocketHandle& listener);
// Waits without a time limit until one of the sockets has something to read (or has failed);
// which ones, or nothing when the wait itself failed.
std::vector<bool> WaitForTestSockets(std::span<const SocketHandle* const> sockets);
// Ends both directions, which also ends a transfer that another thread is blocked in.
void ShutDownTestSocket(const SocketHandle& socket);
// Send without the process-ending signal of a closed peer.
long SendTestBytes(const SocketHandle& socket, const void* bytes, size_t length);
long ReceiveTestBytes(const SocketHandle& socket, void* destination, size_t size);
void SendTestDatagram(const SocketHandle& socket, std::span<const uint8_t> bytes, const Ipv4Endpoint& to);
long ReceiveTestDatagram(const SocketHandle& socket, void* destination, size_t size, Ipv4Endpoint& sender);

// A wake-up that a wait watches beside the sockets: a loopback datagram socket that Signal sends
// one byte to.
class TestWakeUp {
public:
  TestWakeUp();
  void Signal() const;
  const SocketHandle& Socket() const { return socket_; }

private:
  SocketHandle socket_;
  Ipv4Endpoint address_;
};

}  // namespace corvane::test
