/*
 * Gives the message text for a Winsock-numbered socket error code, found by a linear search of one
 * fixed table. The table holds the same codes and wording that SocketErrorMessage in
 * socket_layer.cpp uses, including the two name-lookup codes. A caller with an unlisted code gets
 * nullptr and must supply its own text.
 */
#include "platform/socket_error_texts.h"

#include "platform/socket_layer.h"

// The words of the Windows system texts for the socket error codes, so logs compare across systems.
namespace corvane {
namespace {

// One table row: a Winsock-numbered code from the wsa namespace and its fixed message, a string
// literal that lives for the whole program.
struct ErrorText {
  int code;
  const char* message;
};

// Each code appears exactly once, so the first match in KnownSocketErrorText is the only match. A
// code added to the wsa namespace reads as unknown until a row is added here.
constexpr ErrorText kErrorTexts[] = {
    {wsa::kInterrupted, "A blocking operation was interrupted."},
    {wsa::kBadHandle, "The file handle supplied is not valid."},
    {wsa::kAccessDenied, "An attempt was made to access a socket in a way forbidden by its access permissions."},
    {wsa::kBadAddress, "The system detected an invalid pointer address in attempting to use a pointer argument in a call."},
    {wsa::kInvalidArgument, "An invalid argument was supplied."},
    {wsa::kTooManySockets, "Too many open sockets."},
    {wsa::kWouldBlock, "A non-blocking socket operation could not be completed immediately."},
    {wsa::kInProgress, "A blocking operation is currently executing."},
    {wsa::kAlreadyInProgress, "An operation was attempted on a non-blocking socket that already had an operation in progress."},
    {wsa::kNotSocket, "An operation was attempted on something that is not a socket."},
    {wsa::kMessageSize, "A message sent on a datagram socket was larger than the internal message buffer or some other network limit."},
    {wsa::kAddressInUse, "Only one usage of each socket address (protocol/network address/port) is normally permitted."},
    {wsa::kAddressNotAvailable, "The requested address is not valid in its context."},
    {wsa::kNetworkDown, "A socket operation encountered a dead network."},
    {wsa::kNetworkUnreachable, "A socket operation was attempted to an unreachable network."},
    {wsa::kConnectionAborted, "An established connection was aborted by the software in your host machine."},
    {wsa::kConnectionReset, "An existing connection was forcibly closed by the remote host."},
    {wsa::kNoBuffers, "An operation on a socket could not be performed because the system lacked sufficient buffer space or because a queue was full."},
    {wsa::kIsConnected, "A connect request was made on an already connected socket."},
    {wsa::kNotConnected, "A request to send or receive data was disallowed because the socket is not connected."},
    {wsa::kShutDown, "A request to send or receive data was disallowed because the socket had already been shut down."},
    {wsa::kTimedOut, "A connection attempt failed because the connected party did not properly respond after a period of time, or established connection failed because connected host has failed to respond."},
    {wsa::kConnectionRefused, "No connection could be made because the target machine actively refused it."},
    {wsa::kHostUnreachable, "A socket operation was attempted to an unreachable host."},
    {wsa::kHostNotFound, "No such host is known."},
    {wsa::kTryAgain, "This is usually a temporary error during hostname resolution and means that the local server did not receive a response from an authoritative server."},
};

}  // namespace

// Scans the rows in order and returns a pointer into static storage, so the text needs no freeing
// and stays valid. For example, wsa::kTimedOut (10060) gives the long time-out sentence.
const char* KnownSocketErrorText(int code) {
  for (const ErrorText& entry : kErrorTexts) {
    if (entry.code == code) return entry.message;
  }
  // Codes that are not listed, native error numbers, and 0 all land here.
  return nullptr;
}

}  // namespace corvane
