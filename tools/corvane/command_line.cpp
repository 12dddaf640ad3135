/*
 * Splits a subcommand's arguments into positional words and an ordered list of "--name" options,
 * each with its value or an empty string for a switch. Has, Value and Values search that list, so
 * a repeated option keeps every occurrence. ParseCount is the number check the commands share.
 */
#include "corvane/command_line.h"

#include <algorithm>
#include <charconv>

namespace corvane::tool {

CommandLine::CommandLine(const std::vector<std::string>& args, const std::vector<std::string_view>& value_options) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "--" and any "-x" stay positional words.
    if (!arg.starts_with("--") || arg == "--") {
      positional_.push_back(arg);
      continue;
    }
    const std::string name = arg.substr(2);
    // Any name not listed is a switch, even "--port=53", whose name keeps the "=53".
    if (std::find(value_options.begin(), value_options.end(), name) == value_options.end()) {
      options_.emplace_back(name, "");
    } else if (i + 1 < args.size()) {
      options_.emplace_back(name, args[++i]);
    } else {
      error_ = "option --" + name + " needs a value";
    }
  }
}

bool CommandLine::Has(std::string_view name) const {
  return std::any_of(options_.begin(), options_.end(), [&](const auto& option) { return option.first == name; });
}

std::optional<std::string> CommandLine::Value(std::string_view name) const {
  std::optional<std::string> value;
  for (const auto& [option, text] : options_) {
    if (option == name) value = text;
  }
  return value;
}

std::vector<std::string> CommandLine::Values(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [option, text] : options_) {
    if (option == name) values.push_back(text);
  }
  return values;
}

std::optional<unsigned long long> ParseCount(std::string_view text) {
  unsigned long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Rejects "", signs, spaces, "12a" (end stops before "a") and anything past unsigned long long's
  // range.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace corvane::tool
