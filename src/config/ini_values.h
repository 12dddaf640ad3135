#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvane {

// Raised when the system refuses to write a settings file.
class EIniWriteError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Converts a decimal or "$"-hexadecimal 32-bit integer text; nothing when it does not convert.
std::optional<int32_t> ParseIniInteger(std::string_view text);

// Typed access to one key of an INI file, each call opening the file by its path.
std::string ReadIniText(std::string_view path, std::string_view section, std::string_view key,
                        std::string_view fallback);
// A leading "0x" or "0X" (on a text longer than 2 characters) is read as "$".
int32_t ReadIniInteger(std::string_view path, std::string_view section, std::string_view key, int32_t fallback);
bool ReadIniFlag(std::string_view path, std::string_view section, std::string_view key, bool fallback);

// Writes raise EIniWriteError("Unable to write to <path>") when refused.
void WriteIniText(std::string_view path, std::string_view section, std::string_view key, std::string_view value);
void WriteIniInteger(std::string_view path, std::string_view section, std::string_view key, int32_t value);
void WriteIniFlag(std::string_view path, std::string_view section, std::string_view key, bool value);

}  // namespace corvane
