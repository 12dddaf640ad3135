#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <stop_token>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/udp_socket.h"

namespace corvane {

// Called on the probe thread for each reply: the sender's dotted address, the clock now minus the
// send time carried in the reply (unsigned 32-bit difference), and the reply's tag.
using EchoReplyHandler = std::function<void(const std::string& sender, uint32_t round_trip_ms, uint32_t tag)>;

struct EchoProbeOptions {
  uint16_t local_port = 0;  // 0: any free port
  const TickClock* clock = &MsTicksClock();
  uint32_t setup_retry_ms = 20000;
};

// Sends 8-byte UDP echo probes (send time, tag; both little-endian) and hands every 8-byte reply
// to the reply handler. A thread of its own owns the socket: it sets one up (retrying after a
// pause while that fails), receives on it, and replaces it after a send has failed.
class TUDPEchoServer {
public:
  explicit TUDPEchoServer(const EchoProbeOptions& options = {});
  ~TUDPEchoServer();
  TUDPEchoServer(const TUDPEchoServer&) = delete;
  TUDPEchoServer& operator=(const TUDPEchoServer&) = delete;

  // An empty handler removes it. Returns once no call of the previous handler is running, so it
  // must not be called from within the handler.
  void SetReplyHandler(EchoReplyHandler handler);

  // Sends a probe tagged tag to address (dotted IPv4 text only; anything else is not sent) at port.
  // Dropped while there is no socket; a send error other than would-block or interrupted makes
  // the probe thread replace the socket.
  void SendProbe(const std::string& address, uint16_t port, uint32_t tag);

  // The bound port once a socket has been set up; until then the port asked for.
  uint16_t LocalPort() const { return local_port_.load(); }

private:
  void Run(std::stop_token stop);
  bool SetUpSocket();
  void CloseAndPause();
  void DropBrokenSocket();
  void ReceiveReply(std::span<uint8_t> buffer);
  void HandleReply(const ReceivedDatagram& datagram, std::span<const uint8_t> bytes);

  const TickClock& clock_;
  const uint32_t setup_retry_ms_;
  std::atomic<uint16_t> local_port_;
  SocketWakeUp wake_;
  // Only the probe thread opens and closes the socket, always under this lock, so it may use
  // the socket unlocked; senders lock to use it.
  std::mutex socket_lock_;
  UdpSocket socket_;
  bool socket_broken_ = false;
  std::mutex handler_lock_;
  EchoReplyHandler handler_;
  std::jthread thread_;
};

}  // namespace corvane
