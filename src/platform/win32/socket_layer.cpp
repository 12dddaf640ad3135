#include "platform/socket_layer.h"

#include <winsock2.h>

#include <mutex>

#include "platform/socket_error_texts.h"
#include "platform/win32/wide_path.h"

namespace corvane {

// Started once for the process and left running until it ends, so that no socket user can stop
// it under another.
void StartSocketLayer() {
  static std::once_flag started;
  static int result = 0;
  std::call_once(started, [] {
    WSADATA data{};
    result = ::WSAStartup(MAKEWORD(2, 2), &data);
  });
  if (result != 0) throw ESocketLayerError("WSAStartup Error.");
}

void StopSocketLayer() {}

int SocketErrorFromErrno(int error_number) { return error_number; }

int LastSocketError() { return ::WSAGetLastError(); }

std::string SocketErrorMessage(int code) {
  const char* known = KnownSocketErrorText(code);
  return known ? known : SystemErrorText(static_cast<DWORD>(code));
}

}  // namespace corvane
