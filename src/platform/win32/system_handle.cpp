/*
 * Closes native handles for the two owning handle types: kernel objects with CloseHandle and
 * sockets with closesocket.
 */
#include "platform/system_handle.h"

#include <winsock2.h>
#include <windows.h>

namespace corvane {

void SystemHandle::CloseNative(Native handle) { ::CloseHandle(reinterpret_cast<HANDLE>(handle)); }

void SocketHandle::CloseNative(Native handle) { ::closesocket(static_cast<SOCKET>(handle)); }

}  // namespace corvane
