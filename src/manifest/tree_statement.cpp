/*
 * Reads and writes the signed update statement. StatementSignedText and StatementText build its
 * text from fields. TreeStatementReader takes bytes in any pieces and cuts them at each LF;
 * TakeLine walks step_ from header through version, expiry and manifest digest to an optional
 * release digest and the signature. Every line it accepts, except the signature, is copied into
 * signed_text. Each value has one accepted spelling (no leading zero, fixed-width date, lower-case
 * hex), so accepted text matches what StatementSignedText builds from the parsed fields.
 * ParseTreeStatement is Feed then Finish on one reader.
 */
#include "manifest/tree_statement.h"

#include <array>
#include <cstdio>
#include <limits>
#include <utility>

#include "base/date_time.h"
#include "base/hex_digits.h"

namespace corvane {
namespace {

// Each key ends with its blank, so the value starts right after it; "version  5", with two blanks,
// fails because the digit parser refuses the extra blank.
constexpr std::string_view kVersionKey = "version ";
constexpr std::string_view kExpiresKey = "expires ";
constexpr std::string_view kManifestKey = "update.json sha256 ";
constexpr std::string_view kReleaseKey = "complete/release.json sha256 ";
constexpr std::string_view kSignatureKey = "signature ";
// Nineteen nines is below 2^64, so ParseVersion's unsigned sum cannot overflow before its range
// check.
constexpr size_t kMaxVersionDigits = 19;
// Days from 1970-01-01 back to the day count's origin.
const int64_t kEpochDay = DaysFromCivil(1970, 1, 1);

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Exactly size bytes from lower-case hexadecimal text of twice that length.
template <size_t N>
std::optional<std::array<uint8_t, N>> LowerHexBytes(std::string_view text) {
  // Each byte takes two digits: 32 bytes need exactly 64 characters, 64 bytes exactly 128.
  if (text.size() != 2 * N) return std::nullopt;
  std::array<uint8_t, N> bytes{};
  for (size_t i = 0; i < N; ++i) {
    const char high = text[2 * i];
    const char low = text[2 * i + 1];
    // Upper-case digits would give a second spelling of the same statement.
    if ((high >= 'A' && high <= 'F') || (low >= 'A' && low <= 'F')) return std::nullopt;
    const int h = HexDigitValue(high);
    const int l = HexDigitValue(low);
    if (h < 0 || l < 0) return std::nullopt;
    // The high digit fills the top four bits: "a3" gives 10 << 4 | 3 = 163.
    bytes[i] = static_cast<uint8_t>(h << 4 | l);
  }
  return bytes;
}

std::optional<int64_t> ParseVersion(std::string_view text) {
  // Refusing a leading '0' also refuses "0" itself, so a parsed version is always at least 1.
  if (text.empty() || text.size() > kMaxVersionDigits || text[0] == '0') return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  // Nineteen digits can still exceed int64: "9300000000000000000" fits uint64 but is above
  // 9223372036854775807, so it is refused.
  if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
  return static_cast<int64_t>(value);
}

// Reads text[at] to text[at + count - 1] with no bounds check; the caller must ensure they exist,
// as ParseUtcText's length-20 test does.
std::optional<int> Digits(std::string_view text, size_t at, size_t count) {
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::string HexText(const uint8_t* bytes, size_t size) {
  std::string text;
  text.reserve(2 * size);
  for (size_t i = 0; i < size; ++i) AppendHexByte(text, bytes[i], kLowerHexDigits);
  return text;
}

std::string UtcText(int64_t unix_seconds) {
  // Splits the time into whole days and seconds within the day: 90061 gives day 1 and 3661
  // seconds, printed as 1970-01-02T01:01:01Z.
  const int64_t days = FloorDiv(unix_seconds, kSecondsPerDay);
  const int64_t second_of_day = FloorMod(unix_seconds, kSecondsPerDay);
  const CivilDate date = CivilFromDays(days + kEpochDay);
  char text[80];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02lld:%02lld:%02lldZ", static_cast<long long>(date.year),
                date.month, date.day, static_cast<long long>(second_of_day / 3600),
                static_cast<long long>(second_of_day / 60 % 60), static_cast<long long>(second_of_day % 60));
  return text;
}

std::optional<int64_t> ParseUtcText(std::string_view text) {
  // 0123456789012345678 9
  // YYYY-MM-DDTHH:MM:SS Z
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z') {
    return std::nullopt;
  }
  const std::optional<int> year = Digits(text, 0, 4);
  const std::optional<int> month = Digits(text, 5, 2);
  const std::optional<int> day = Digits(text, 8, 2);
  const std::optional<int> hour = Digits(text, 11, 2);
  const std::optional<int> minute = Digits(text, 14, 2);
  const std::optional<int> second = Digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  // A year from 1970 keeps the result non-negative. DaysInMonth refuses dates such as 2024-02-30,
  // and a second of 60 is refused.
  if (*year < 1970 || *month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month) || *hour > 23 ||
      *minute > 59 || *second > 59) {
    return std::nullopt;
  }
  const int64_t days = DaysFromCivil(*year, *month, *day) - kEpochDay;
  return days * kSecondsPerDay + *hour * 3600 + *minute * 60 + *second;
}

std::string StatementSignedText(const TreeStatementFields& fields) {
  // Refusing expiries past kLatestExpiry keeps the year to four digits, the only form ParseUtcText
  // reads back.
  if (fields.version < 1 || fields.expires < 0 || fields.expires > kLatestExpiry) return {};
  std::string text;
  text.append(kStatementHeader).append("\n");
  text.append(kVersionKey).append(std::to_string(fields.version)).append("\n");
  text.append(kExpiresKey).append(UtcText(fields.expires)).append("\n");
  text.append(kManifestKey).append(HexText(fields.manifest_sha256.data(), fields.manifest_sha256.size())).append("\n");
  // The release line goes between the manifest line and the signature, the only place the reader
  // accepts it.
  if (fields.release_sha256) {
    text.append(kReleaseKey).append(HexText(fields.release_sha256->data(), fields.release_sha256->size())).append("\n");
  }
  return text;
}

std::string StatementText(std::string_view signed_text, const P256Signature& signature) {
  // The signature line follows the signed text but is not part of what it signs.
  return std::string(signed_text) + std::string(kSignatureKey) + HexText(signature.data(), signature.size()) + "\n";
}

TreeStatementReader::State TreeStatementReader::Feed(std::string_view bytes) {
  for (const char c : bytes) {
    // Once done, any further byte fails the reader, even a single extra LF.
    if (state_ == State::kFailed) break;
    if (state_ == State::kDone) {
      Fail("bytes after the signature");
      break;
    }
    // The count includes each LF, so a 1024-byte limit covers the whole file.
    if (++total_ > kMaxStatementBytes) {
      Fail("longer than " + std::to_string(kMaxStatementBytes) + " bytes");
      break;
    }
    if (c != '\n') {
      // The line limit excludes the LF. The longest valid line, the signature, is 10 + 128 = 138
      // bytes.
      if (line_.size() >= kMaxStatementLineBytes) {
        Fail("a line longer than " + std::to_string(kMaxStatementLineBytes) + " bytes");
        break;
      }
      line_.push_back(c);
      continue;
    }
    TakeLine(line_);
    line_.clear();
  }
  return state_;
}

TreeStatementReader::State TreeStatementReader::Finish() {
  if (state_ == State::kReading) {
    // A non-empty line_ means the input ended in the middle of a line; an empty one means every
    // line ended but the signature never came.
    Fail(line_.empty() ? "cut short before its signature" : "its last line has no line end");
  }
  return state_;
}

void TreeStatementReader::Fail(std::string problem) {
  state_ = State::kFailed;
  problem_ = std::move(problem);
}

// One line without its LF: what the current step expects, and the next step.
void TreeStatementReader::TakeLine(std::string_view line) {
  TreeStatementFields& fields = statement_.fields;
  // The LF is added back, so signed_text repeats the received bytes for the lines accepted so far.
  const auto signed_line = [&] { statement_.signed_text.append(line).append("\n"); };
  switch (step_) {
    case Step::kHeader:
      if (line != kStatementHeader) {
        Fail("it does not begin with \"" + std::string(kStatementHeader) + "\"");
        return;
      }
      signed_line();
      step_ = Step::kVersion;
      return;
    case Step::kVersion: {
      const std::optional<int64_t> version =
          line.starts_with(kVersionKey) ? ParseVersion(line.substr(kVersionKey.size())) : std::nullopt;
      if (!version) {
        Fail("no version line with a number from 1 to 2^63-1");
        return;
      }
      fields.version = *version;
      signed_line();
      step_ = Step::kExpires;
      return;
    }
    case Step::kExpires: {
      const std::optional<int64_t> expires =
          line.starts_with(kExpiresKey) ? ParseUtcText(line.substr(kExpiresKey.size())) : std::nullopt;
      if (!expires) {
        Fail("no expires line with a date and time YYYY-MM-DDTHH:MM:SSZ");
        return;
      }
      fields.expires = *expires;
      signed_line();
      step_ = Step::kManifest;
      return;
    }
    case Step::kManifest: {
      const std::optional<Sha256Bytes> digest =
          line.starts_with(kManifestKey) ? LowerHexBytes<32>(line.substr(kManifestKey.size())) : std::nullopt;
      if (!digest) {
        Fail("no update.json line with a SHA-256 of 64 lower-case hexadecimal digits");
        return;
      }
      fields.manifest_sha256 = *digest;
      signed_line();
      step_ = Step::kReleaseOrSignature;
      return;
    }
    case Step::kReleaseOrSignature:
      // A second release line skips this branch. It is then tested as a signature and fails with
      // the signature message.
      if (line.starts_with(kReleaseKey) && !fields.release_sha256) {
        const std::optional<Sha256Bytes> digest = LowerHexBytes<32>(line.substr(kReleaseKey.size()));
        if (!digest) {
          Fail("a complete/release.json line without a SHA-256 of 64 lower-case hexadecimal digits");
          return;
        }
        fields.release_sha256 = *digest;
        signed_line();
        return;
      }
      if (const std::optional<P256Signature> signature =
              line.starts_with(kSignatureKey) ? LowerHexBytes<64>(line.substr(kSignatureKey.size())) : std::nullopt) {
        statement_.signature = *signature;
        // The signature is stored but not added to signed_text, which stays the signed part only.
        state_ = State::kDone;
        return;
      }
      Fail("no signature line with 128 lower-case hexadecimal digits");
      return;
  }
}

std::optional<TreeStatement> ParseTreeStatement(std::string_view bytes, std::string& problem) {
  TreeStatementReader reader;
  // Feed's own result is not needed here; Finish gives the final state after checking for a
  // cut-short input.
  reader.Feed(bytes);
  if (reader.Finish() != TreeStatementReader::State::kDone) {
    problem = reader.Problem();
    return std::nullopt;
  }
  return reader.Statement();
}

}  // namespace corvane
