#include "platform/process.h"

// Command lines split by the rules of a Windows program's C runtime, the same on every system.
namespace corvane {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads the first argument of a command line: up to the first blank, quotes grouping, no
// backslash escapes (the rule for the program name).
size_t SplitProgramName(std::string_view line, std::string& out) {
  size_t i = 0;
  bool quoted = false;
  for (; i < line.size() && (quoted || !IsBlank(line[i])); ++i) {
    if (line[i] == '"') {
      quoted = !quoted;
    } else {
      out += line[i];
    }
  }
  return i;
}


bool NeedsQuotes(std::string_view value) {
  return value.empty() || value.find_first_of(" \t\"") != std::string_view::npos;
}

// The C runtime's quoting: backslashes double only before a quote or the closing quote.
std::string Quoted(std::string_view value) {
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (const char c : value) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> args;
  std::string current;
  size_t i = SplitProgramName(line, current);
  args.push_back(std::move(current));
  for (;;) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) break;
    current.clear();
    bool quoted = false;
    while (i < line.size() && (quoted || !IsBlank(line[i]))) {
      size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
      if (i < line.size() && line[i] == '"') {
        current.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          current += '"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          current += '"';  // "" inside quotes is a literal quote
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        current.append(backslashes, '\\');
        if (i < line.size() && (quoted || !IsBlank(line[i]))) current += line[i++];
      }
    }
    args.push_back(std::move(current));
  }
  return args;
}

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) line += ' ';
    // The program path ends at the first quote whatever precedes it: only its blanks matter.
    const bool quote = i == 0 ? arguments[i].find_first_of(" \t") != std::string::npos : NeedsQuotes(arguments[i]);
    line += quote ? (i == 0 ? "\"" + arguments[i] + "\"" : Quoted(arguments[i])) : arguments[i];
  }
  return line;
}

}  // namespace corvane
