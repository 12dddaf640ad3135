/*
 * Maps errno values to the wsa codes the rest of the program uses, and prepares the process for
 * socket use. SocketErrorFromErrno searches kErrors in order; a number it lacks passes through
 * unchanged, so SocketErrorMessage falls back to strerror for it.
 */
#include "platform/socket_layer.h"

#include <signal.h>

#include <cerrno>
#include <cstring>

#include "platform/socket_error_texts.h"

namespace corvane {
namespace {

struct ErrorEntry {
  int native;
  int code;
};

// EPIPE and ECONNRESET both read as a reset connection.
constexpr ErrorEntry kErrors[] = {
    {EINTR, wsa::kInterrupted},
    {EBADF, wsa::kBadHandle},
    {EACCES, wsa::kAccessDenied},
    {EFAULT, wsa::kBadAddress},
    {EINVAL, wsa::kInvalidArgument},
    {EMFILE, wsa::kTooManySockets},
    {EWOULDBLOCK, wsa::kWouldBlock},
    {EINPROGRESS, wsa::kInProgress},
    {EALREADY, wsa::kAlreadyInProgress},
    {ENOTSOCK, wsa::kNotSocket},
    {EMSGSIZE, wsa::kMessageSize},
    {EADDRINUSE, wsa::kAddressInUse},
    {EADDRNOTAVAIL, wsa::kAddressNotAvailable},
    {ENETDOWN, wsa::kNetworkDown},
    {ENETUNREACH, wsa::kNetworkUnreachable},
    {ECONNABORTED, wsa::kConnectionAborted},
    {ECONNRESET, wsa::kConnectionReset},
    {EPIPE, wsa::kConnectionReset},
    {ENOBUFS, wsa::kNoBuffers},
    {EISCONN, wsa::kIsConnected},
    {ENOTCONN, wsa::kNotConnected},
    {ESHUTDOWN, wsa::kShutDown},
    {ETIMEDOUT, wsa::kTimedOut},
    {ECONNREFUSED, wsa::kConnectionRefused},
    {EHOSTUNREACH, wsa::kHostUnreachable},
};

}  // namespace

void StartSocketLayer() {
  // A peer that closes early must give an error result, not end the process.
  if (::signal(SIGPIPE, SIG_IGN) == SIG_ERR) throw ESocketLayerError("WSAStartup Error.");
}

// Nothing to release on this system.
void StopSocketLayer() {}

int SocketErrorFromErrno(int error_number) {
  for (const ErrorEntry& entry : kErrors) {
    if (entry.native == error_number) return entry.code;
  }
  return error_number;
}

// Must be called right after the failing call, before anything else can change errno.
int LastSocketError() { return SocketErrorFromErrno(errno); }

std::string SocketErrorMessage(int code) {
  const char* known = KnownSocketErrorText(code);
  return known ? known : std::strerror(code);
}

}  // namespace corvane
