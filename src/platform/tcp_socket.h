#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/system_handle.h"
#include "platform/udp_socket.h"

namespace corvane {

// An IPv4 TCP client socket that one thread uses while another thread may close it at any time.
// Every operation returns a Winsock-numbered code, 0 for success.
//
// Close shuts the socket down first, which makes a wait or transfer that another thread is blocked
// in return at once; that call then reports wsa::kInterrupted. The handle itself is closed only
// after such a call has left the system, so a closed handle number (which the system may hand out
// again) is never used.
class TcpSocket {
public:
  TcpSocket() = default;
  ~TcpSocket() { Close(); }
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  bool IsOpen() const;
  // Creates the socket; the caller closes an open one first.
  int Open();
  // The result of the shutdown; 0 when nothing was open. Safe from any thread.
  int Close();

  int SetNonBlocking(bool non_blocking);
  // The system's send and receive time-outs of blocking calls.
  int SetTransferTimeouts(uint32_t timeout_ms);
  // On a non-blocking socket a connection under way gives wsa::kInProgress or wsa::kWouldBlock.
  int StartConnect(const Ipv4Endpoint& peer);
  // The outcome of a connection that was under way: 0 once it is established.
  int ConnectionError();

  // 0 when ready, wsa::kTimedOut when timeout_ms passed first (kWaitForever: no limit).
  int WaitReadable(uint32_t timeout_ms);
  int WaitWritable(uint32_t timeout_ms);

  int Send(const void* bytes, size_t length, size_t& sent);
  // received is 0 when the peer has closed its side.
  int Receive(void* destination, size_t size, size_t& received);
  // Like Receive, but never blocks: wsa::kWouldBlock when nothing has arrived yet.
  int ReceiveArrived(void* destination, size_t size, size_t& received);

private:
  class Use;

  int Wait(bool writable, uint32_t timeout_ms);
  int ReceiveSome(void* destination, size_t size, bool arrived_only, size_t& received);

  mutable std::mutex mutex_;
  std::condition_variable idle_;
  SocketHandle::Native socket_ = SocketHandle::kNone;
  int users_ = 0;
};

}  // namespace corvane
