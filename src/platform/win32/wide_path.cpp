/*
 * Converts between the program's narrow text and the wide strings the Windows API takes, and holds
 * small helpers for system error text and FILETIME values. WidePath also turns slashes into
 * backslashes and adds the long-path prefix to long full paths.
 */
#include "platform/win32/wide_path.h"

#include "platform/codepage.h"

namespace corvane {
namespace {

// Below this the ordinary form works everywhere; the long form needs a full path.
constexpr size_t kLongPathFrom = 240;

// Only drive-letter paths such as "C:\..." count, so UNC and relative paths never get the prefix.
bool IsFullPath(std::wstring_view path) {
  return path.size() >= 3 && path[1] == L':' && path[2] == L'\\';
}

}  // namespace

std::wstring WideText(std::string_view text) {
  const std::u16string wide = AnsiToWide(text);
  return std::wstring(wide.begin(), wide.end());
}

std::wstring WidePath(std::string_view path) {
  std::wstring out = WideText(path);
  for (wchar_t& c : out) {
    if (c == L'/') c = L'\\';
  }
  // A 250-character "C:/data/..." becomes "\\?\C:\data\...", while one of 239 characters is left
  // as it is.
  if (out.size() >= kLongPathFrom && IsFullPath(out)) out.insert(0, L"\\\\?\\");
  return out;
}

std::string AnsiFromWide(std::wstring_view text) {
  return WideToAnsi(std::u16string(text.begin(), text.end()));
}

std::string SystemErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // A code with no system text becomes, for code 5, "error 5". Trailing newlines and spaces that
  // the system appends are trimmed below.
  std::wstring text = length ? std::wstring(buffer, length) : L"error " + std::to_wstring(code);
  if (buffer) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  return AnsiFromWide(text);
}

uint64_t FileTimeValue(const FILETIME& time) {
  // The high word goes in the upper 32 bits and the low word below; FileTimeOf splits the value
  // back the same way.
  return static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

FILETIME FileTimeOf(uint64_t value) {
  return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

}  // namespace corvane
