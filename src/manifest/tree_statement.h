#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/p256_signature.h"
#include "platform/sha256_digest.h"

namespace corvane {

// The signed statement published beside a manifest (update.json.sig): which manifest and which
// full-package description the operator published, under which version and until when. ASCII,
// every line ending with LF, in this order and nothing else:
//
//   corvane-update-statement 1
//   version <decimal 1 to 2^63-1, no leading zero>
//   expires <YYYY-MM-DDTHH:MM:SSZ, UTC>
//   update.json sha256 <64 lower-case hex digits>
//   complete/release.json sha256 <64 lower-case hex digits>     (only when there is a package)
//   signature <128 lower-case hex digits: r then s of ECDSA P-256 over SHA-256>
//
// The signature covers exactly the bytes before "signature", as they stand in the file.

inline constexpr std::string_view kStatementSuffix = ".sig";
inline constexpr std::string_view kStatementHeader = "corvane-update-statement 1";
// The longest statement is about 330 bytes; anything much longer is not one.
inline constexpr size_t kMaxStatementBytes = 1024;
inline constexpr size_t kMaxStatementLineBytes = 160;
inline constexpr int64_t kSecondsPerDay = 86400;
// Expiry dates are written with four-digit years.
inline constexpr int64_t kLatestExpiry = 253402300799;  // 9999-12-31T23:59:59Z

struct TreeStatementFields {
  int64_t version = 0;
  int64_t expires = 0;  // seconds since 1970-01-01 00:00 UTC
  Sha256Bytes manifest_sha256{};
  std::optional<Sha256Bytes> release_sha256;
};

struct TreeStatement {
  TreeStatementFields fields;
  std::string signed_text;  // the bytes the signature covers, as received
  P256Signature signature{};
};

// The signed part of a statement: every line but the signature. Fields out of range (a version
// below 1, an expiry before 1970 or after kLatestExpiry) give an empty text.
std::string StatementSignedText(const TreeStatementFields& fields);
// The whole statement: the signed part followed by the signature line.
std::string StatementText(std::string_view signed_text, const P256Signature& signature);

// "YYYY-MM-DDTHH:MM:SSZ" of a time in 1970 to 9999; the reading back of such a text.
std::string UtcText(int64_t unix_seconds);
std::optional<int64_t> ParseUtcText(std::string_view text);

// Lower-case hexadecimal text of bytes.
std::string HexText(const uint8_t* bytes, size_t size);

// Reads a statement from bytes handed over in any pieces. Strict: one spelling per statement,
// so that what is verified is what is read. Once done or failed it stays so; bytes after the
// signature line fail it.
class TreeStatementReader {
public:
  enum class State { kReading, kDone, kFailed };

  State Feed(std::string_view bytes);
  // The end of the input: a statement not complete by now fails.
  State Finish();
  State state() const { return state_; }
  // Why it failed, in English; empty otherwise.
  const std::string& Problem() const { return problem_; }
  // Complete once the state is kDone.
  const TreeStatement& Statement() const { return statement_; }

private:
  enum class Step { kHeader, kVersion, kExpires, kManifest, kReleaseOrSignature };

  void TakeLine(std::string_view line);
  void Fail(std::string problem);

  State state_ = State::kReading;
  Step step_ = Step::kHeader;
  size_t total_ = 0;
  std::string line_;
  std::string problem_;
  TreeStatement statement_;
};

// A whole statement in one step; nothing, with problem set, when it is not one.
std::optional<TreeStatement> ParseTreeStatement(std::string_view bytes, std::string& problem);

}  // namespace corvane
