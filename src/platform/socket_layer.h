#pragma once

#include <stdexcept>
#include <string>

namespace corvane {

// Socket error codes in Winsock numbering, so that error texts read the same on every platform.
namespace wsa {
inline constexpr int kInterrupted = 10004;       // WSAEINTR
inline constexpr int kBadHandle = 10009;         // WSAEBADF
inline constexpr int kAccessDenied = 10013;      // WSAEACCES
inline constexpr int kBadAddress = 10014;        // WSAEFAULT
inline constexpr int kInvalidArgument = 10022;   // WSAEINVAL
inline constexpr int kTooManySockets = 10024;    // WSAEMFILE
inline constexpr int kWouldBlock = 10035;        // WSAEWOULDBLOCK
inline constexpr int kInProgress = 10036;        // WSAEINPROGRESS
inline constexpr int kAlreadyInProgress = 10037; // WSAEALREADY
inline constexpr int kNotSocket = 10038;         // WSAENOTSOCK
inline constexpr int kMessageSize = 10040;       // WSAEMSGSIZE
inline constexpr int kAddressInUse = 10048;      // WSAEADDRINUSE
inline constexpr int kAddressNotAvailable = 10049;
inline constexpr int kNetworkDown = 10050;
inline constexpr int kNetworkUnreachable = 10051;
inline constexpr int kConnectionAborted = 10053;
inline constexpr int kConnectionReset = 10054;
inline constexpr int kNoBuffers = 10055;
inline constexpr int kIsConnected = 10056;
inline constexpr int kNotConnected = 10057;
inline constexpr int kShutDown = 10058;
inline constexpr int kTimedOut = 10060;
inline constexpr int kConnectionRefused = 10061;
inline constexpr int kHostUnreachable = 10065;
inline constexpr int kHostNotFound = 11001;
inline constexpr int kTryAgain = 11002;
}  // namespace wsa

// Raised when the socket layer cannot be started or shut down.
class ESocketLayerError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Starts the socket layer for the process; safe to call more than once. Raises
// ESocketLayerError("WSAStartup Error.") when that fails.
void StartSocketLayer();
// Ends it; raises ESocketLayerError("WSACleanup Error.") when that fails.
void StopSocketLayer();

// The Winsock-numbered code of the calling thread's last socket error.
int LastSocketError();
// The same code for a native error number.
int SocketErrorFromErrno(int error_number);
// The system's message text for a Winsock-numbered code.
std::string SocketErrorMessage(int code);

}  // namespace corvane
