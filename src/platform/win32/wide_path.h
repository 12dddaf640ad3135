#pragma once

#include <string>
#include <string_view>

#include <windows.h>

namespace corvane {

// The UTF-16 form the system's wide calls take of a program path (code page 936, "\" or "/"
// between folders): "\" separators, and the "\\?\" form for a long absolute path so that paths
// past 260 characters work.
std::wstring WidePath(std::string_view path);

// A program text (code page 936) as a wide text, unchanged otherwise.
std::wstring WideText(std::string_view text);

// A wide text of the system as a program text (code page 936).
std::string AnsiFromWide(std::wstring_view text);

// The system's words for an error code, as a program text without the line end.
std::string SystemErrorText(DWORD code);

// A file time as the 64-bit count and back.
uint64_t FileTimeValue(const FILETIME& time);
FILETIME FileTimeOf(uint64_t value);

}  // namespace corvane
