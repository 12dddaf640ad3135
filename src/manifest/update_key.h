#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/p256_signature.h"

namespace corvane {

// The operator's public key as one line of text, for launcher.dat [Main] "UpdateKey":
// "p256:" followed by the uncompressed point in 130 hexadecimal digits.
inline constexpr std::string_view kPublicKeyPrefix = "p256:";

std::string PublicKeyText(const P256PublicKey& key);
// The key of such a text (blanks around it ignored, digits of either case); nothing when the
// text is not one or the point is not on the curve.
std::optional<P256PublicKey> ParsePublicKeyText(std::string_view text);

}  // namespace corvane
