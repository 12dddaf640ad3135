#pragma once

namespace corvane {

// The system text for a Winsock-numbered socket error code; nullptr for a code not listed.
const char* KnownSocketErrorText(int code);

}  // namespace corvane
