/*
 * Both handle kinds are file descriptors here, closed the same way with close.
 */
#include "platform/system_handle.h"

#include <unistd.h>

namespace corvane {

void SystemHandle::CloseNative(Native handle) { ::close(static_cast<int>(handle)); }

void SocketHandle::CloseNative(Native handle) { ::close(static_cast<int>(handle)); }

}  // namespace corvane
