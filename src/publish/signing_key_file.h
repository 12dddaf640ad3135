#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/p256_signature.h"

namespace corvane {

// The operator's signing key file, text:
//   corvane signing key (ECDSA P-256): keep this file secret
//   private <64 hexadecimal digits>
//   public p256:<130 hexadecimal digits>
// The public line is what launcher.dat [Main] "UpdateKey" takes.

std::string SigningKeyFileText(const P256KeyPair& key);
// The key of such a text; nothing, with problem set to a sentence, when it is not one or its two
// halves do not belong together.
std::optional<P256KeyPair> ParseSigningKeyFile(std::string_view text, std::string& problem);

// Makes a new key and writes it to path (a program path) readable by its owner only; refuses a
// path that exists. The public key's text, or nothing with problem set.
std::optional<std::string> WriteNewSigningKey(std::string_view path, std::string& problem);
// Reads the key file at path; nothing with problem set.
std::optional<P256KeyPair> ReadSigningKey(std::string_view path, std::string& problem);

}  // namespace corvane
