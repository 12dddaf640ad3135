/*
 * Maps the system's errno values to Winsock numbering and gives fixed English texts for them, so
 * errors read alike on every platform. StartSocketLayer prepares the process. LastSocketError and
 * SocketErrorFromErrno turn native numbers into wsa codes, and SocketErrorMessage turns such a
 * code into text. Numbers not in the table pass through unchanged, so SocketErrorMessage falls
 * back to the C library's strerror for them.
 */
#include "platform/socket_layer.h"

#include <signal.h>

#include <cerrno>
#include <cstring>

namespace corvane {
namespace {

// native is the errno value; code is the wsa number reported for it. Two natives may share one
// code.
struct ErrorEntry {
  int native;
  int code;
  const char* message;
};

// Messages in the words of the Windows system texts for these codes, so logs compare across platforms.
constexpr ErrorEntry kErrors[] = {
    {EINTR, wsa::kInterrupted, "A blocking operation was interrupted."},
    {EBADF, wsa::kBadHandle, "The file handle supplied is not valid."},
    {EACCES, wsa::kAccessDenied, "An attempt was made to access a socket in a way forbidden by its access permissions."},
    {EFAULT, wsa::kBadAddress, "The system detected an invalid pointer address in attempting to use a pointer argument in a call."},
    {EINVAL, wsa::kInvalidArgument, "An invalid argument was supplied."},
    {EMFILE, wsa::kTooManySockets, "Too many open sockets."},
    {EWOULDBLOCK, wsa::kWouldBlock, "A non-blocking socket operation could not be completed immediately."},
    {EINPROGRESS, wsa::kInProgress, "A blocking operation is currently executing."},
    {EALREADY, wsa::kAlreadyInProgress, "An operation was attempted on a non-blocking socket that already had an operation in progress."},
    {ENOTSOCK, wsa::kNotSocket, "An operation was attempted on something that is not a socket."},
    {EMSGSIZE, wsa::kMessageSize, "A message sent on a datagram socket was larger than the internal message buffer or some other network limit."},
    {EADDRINUSE, wsa::kAddressInUse, "Only one usage of each socket address (protocol/network address/port) is normally permitted."},
    {EADDRNOTAVAIL, wsa::kAddressNotAvailable, "The requested address is not valid in its context."},
    {ENETDOWN, wsa::kNetworkDown, "A socket operation encountered a dead network."},
    {ENETUNREACH, wsa::kNetworkUnreachable, "A socket operation was attempted to an unreachable network."},
    {ECONNABORTED, wsa::kConnectionAborted, "An established connection was aborted by the software in your host machine."},
    {ECONNRESET, wsa::kConnectionReset, "An existing connection was forcibly closed by the remote host."},
    {EPIPE, wsa::kConnectionReset, "An existing connection was forcibly closed by the remote host."},
    {ENOBUFS, wsa::kNoBuffers, "An operation on a socket could not be performed because the system lacked sufficient buffer space or because a queue was full."},
    {EISCONN, wsa::kIsConnected, "A connect request was made on an already connected socket."},
    {ENOTCONN, wsa::kNotConnected, "A request to send or receive data was disallowed because the socket is not connected."},
    {ESHUTDOWN, wsa::kShutDown, "A request to send or receive data was disallowed because the socket had already been shut down."},
    {ETIMEDOUT, wsa::kTimedOut, "A connection attempt failed because the connected party did not properly respond after a period of time, or established connection failed because connected host has failed to respond."},
    {ECONNREFUSED, wsa::kConnectionRefused, "No connection could be made because the target machine actively refused it."},
    {EHOSTUNREACH, wsa::kHostUnreachable, "A socket operation was attempted to an unreachable host."},
};

// These codes come from host-name lookup rather than errno, so the native field is unused.
// SocketErrorFromErrno scans only kErrors, and these rows are reached only by code in
// SocketErrorMessage.
constexpr ErrorEntry kLookupErrors[] = {
    {0, wsa::kHostNotFound, "No such host is known."},
    {0, wsa::kTryAgain, "This is usually a temporary error during hostname resolution and means that the local server did not receive a response from an authoritative server."},
};

}  // namespace

// The change applies to the whole process. Calling this again only sets the same disposition
// again, so repeated starts do no harm.
void StartSocketLayer() {
  // A peer that closes early must give an error result, not end the process.
  if (::signal(SIGPIPE, SIG_IGN) == SIG_ERR) throw ESocketLayerError("WSAStartup Error.");
}

// Nothing is released, and SIGPIPE stays ignored for the rest of the process.
void StopSocketLayer() {}

// The first matching row wins. EPIPE and ECONNRESET both give wsa::kConnectionReset (10054), so a
// write to a closed peer and a reset read the same. A number with no row, such as ENOENT, is
// returned as it is.
int SocketErrorFromErrno(int error_number) {
  for (const ErrorEntry& entry : kErrors) {
    if (entry.native == error_number) return entry.code;
  }
  return error_number;
}

// errno is per thread and is overwritten by later calls, so call this straight after the failing
// system call, before any call that may fail.
int LastSocketError() { return SocketErrorFromErrno(errno); }

// kErrors is searched first. For wsa::kConnectionReset the ECONNRESET row is found before the
// EPIPE row, and both carry the same text anyway.
std::string SocketErrorMessage(int code) {
  for (const ErrorEntry& entry : kErrors) {
    if (entry.code == code) return entry.message;
  }
  for (const ErrorEntry& entry : kLookupErrors) {
    if (entry.code == code) return entry.message;
  }
  // Reached for native numbers that SocketErrorFromErrno passed through unchanged, so they still
  // get the system's own wording.
  return std::strerror(code);
}

}  // namespace corvane
