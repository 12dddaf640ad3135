// Converts arbitrary bytes through every direction; nothing may crash, and well-formed text
// must survive the way back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string wide = corvane::AnsiToWide(bytes);
  if (corvane::AnsiToWide(corvane::WideToAnsi(wide)) != wide) std::abort();
  const std::u16string from_utf8 = corvane::Utf8ToWide(bytes);
  if (corvane::IsWellFormedUtf8(bytes) && corvane::WideToUtf8(from_utf8) != bytes) std::abort();
  corvane::Utf8ToAnsi(bytes);
  corvane::AnsiToUtf8(bytes);
  return 0;
}
