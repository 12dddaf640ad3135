/*
 * Sends 8-byte UDP probes stamped with the clock and a tag, while a background thread owns the
 * socket. That thread sets up a socket when none is open and receives replies. It closes the
 * socket when a sender has marked it broken or when waiting on it fails. socket_lock_ is shared
 * between senders and that thread, and handler_lock_ between SetReplyHandler and the handler
 * calls.
 */
#include "net/probe/udp_echo_server.h"

#include <array>
#include <optional>

#include "platform/socket_layer.h"

namespace corvane {
namespace {

constexpr size_t kProbeSize = 8;
constexpr size_t kReceiveBufferSize = 1024;

void PutLittleEndian32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLittleEndian32(const uint8_t* bytes) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

}  // namespace

// thread_ is declared last, so it starts only after the clock, port, event, locks and socket it
// uses have been constructed.
TUDPEchoServer::TUDPEchoServer(const EchoProbeOptions& options)
    : clock_(*options.clock),
      setup_retry_ms_(options.setup_retry_ms),
      local_port_(options.local_port),
      thread_([this](std::stop_token stop) { Run(stop); }) {}

TUDPEchoServer::~TUDPEchoServer() {
  // A stop request alone leaves the thread inside WaitReadable; the signal makes that wait return
  // so the loop can see the stop.
  thread_.request_stop();
  wake_.Signal();
  thread_.join();
}

void TUDPEchoServer::SetReplyHandler(EchoReplyHandler handler) {
  std::lock_guard lock(handler_lock_);
  handler_ = std::move(handler);
}

void TUDPEchoServer::SendProbe(const std::string& address, uint16_t port, uint32_t tag) {
  const std::optional<uint32_t> destination = ParseDottedIpv4(address);
  if (!destination) return;
  std::array<uint8_t, kProbeSize> probe;
  // The send time travels inside the probe, so a reply echoed back unchanged yields its round trip
  // without any table of outstanding probes.
  PutLittleEndian32(probe.data(), clock_.Now());
  PutLittleEndian32(probe.data() + 4, tag);
  std::lock_guard lock(socket_lock_);
  if (!socket_.IsOpen() || socket_broken_) return;
  const int error = socket_.SendTo(probe, Ipv4Endpoint{*destination, port});
  // Would-block and interrupted lose only this probe. Any other error marks the socket and wakes
  // the thread to replace it.
  if (error == 0 || error == wsa::kWouldBlock || error == wsa::kInterrupted) return;
  socket_broken_ = true;
  wake_.Signal();
}

void TUDPEchoServer::Run(std::stop_token stop) {
  std::array<uint8_t, kReceiveBufferSize> buffer;
  while (!stop.stop_requested()) {
    if (!socket_.IsOpen()) {
      if (!SetUpSocket()) wake_.Wait(setup_retry_ms_);
      continue;
    }
    switch (socket_.WaitReadable(kWaitForever, &wake_)) {
      case SocketWait::kReady:
        ReceiveReply(buffer);
        break;
      case SocketWait::kWoken:
        DropBrokenSocket();
        break;
      case SocketWait::kFailed:
        CloseAndPause();
        break;
      case SocketWait::kTimedOut:
      case SocketWait::kInterrupted:
        break;
    }
  }
}

bool TUDPEchoServer::SetUpSocket() {
  UdpSocket fresh;
  uint16_t bound_port = 0;
  // After a replacement, local_port_ holds the port bound earlier, so the new socket asks for the
  // same port again.
  if (fresh.Open() != 0 || fresh.Bind(Ipv4Endpoint{0, local_port_.load()}) != 0 ||
      fresh.LocalPort(bound_port) != 0) {
    return false;
  }
  {
    std::lock_guard lock(socket_lock_);
    socket_ = std::move(fresh);
    socket_broken_ = false;
  }
  // Published after the socket, so that whoever sees the bound port can also send.
  local_port_.store(bound_port);
  return true;
}

// A socket that cannot be waited on is handled like a failed set-up, so that a lasting fault
// cannot spin the thread.
void TUDPEchoServer::CloseAndPause() {
  {
    std::lock_guard lock(socket_lock_);
    socket_.Close();
  }
  wake_.Wait(setup_retry_ms_);
}

void TUDPEchoServer::DropBrokenSocket() {
  std::lock_guard lock(socket_lock_);
  if (!socket_broken_) return;
  socket_.Close();
  socket_broken_ = false;
}

void TUDPEchoServer::ReceiveReply(std::span<uint8_t> buffer) {
  ReceivedDatagram datagram;
  // Receive errors and replies of any size other than 8 bytes are dropped.
  if (socket_.ReceiveFrom(buffer, datagram) != 0 || datagram.length != kProbeSize) return;
  HandleReply(datagram, buffer.first(kProbeSize));
}

void TUDPEchoServer::HandleReply(const ReceivedDatagram& datagram, std::span<const uint8_t> bytes) {
  // Unsigned difference: a stamp of 4294967000 and a clock of 200 give 496.
  const uint32_t round_trip = clock_.Now() - GetLittleEndian32(bytes.data());
  const uint32_t tag = GetLittleEndian32(bytes.data() + 4);
  // The handler runs under this lock, which is what lets SetReplyHandler wait out a running call.
  std::lock_guard lock(handler_lock_);
  if (!handler_) return;
  // A failing handler costs its reply, not the probe thread.
  try {
    handler_(DottedIpv4Text(datagram.sender.address), round_trip, tag);
  } catch (...) {
  }
}

}  // namespace corvane
