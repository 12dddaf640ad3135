#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::tool {

// The arguments of one subcommand: positional words and "--name value" options.
class CommandLine {
public:
  // value_options: the option names that take a value; any other "--name" is a switch.
  CommandLine(const std::vector<std::string>& args, const std::vector<std::string_view>& value_options);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::vector<std::string>& positional() const { return positional_; }
  bool Has(std::string_view name) const;
  // The last value given for an option, or nothing.
  std::optional<std::string> Value(std::string_view name) const;
  // Every value given for an option that may repeat.
  std::vector<std::string> Values(std::string_view name) const;

private:
  std::vector<std::string> positional_;
  std::vector<std::pair<std::string, std::string>> options_;
  std::string error_;
};

// Parses a non-negative decimal number; nothing on anything else.
std::optional<unsigned long long> ParseCount(std::string_view text);

}  // namespace corvane::tool
