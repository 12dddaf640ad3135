#pragma once

#include "platform/p256_signature.h"

namespace corvane {

// True when key is an uncompressed point (0x04, X, Y) with both coordinates below the field prime
// that satisfies the curve's equation y^2 = x^3 - 3x + b. Plain arithmetic, for engines that take
// a public key without checking it.
bool IsP256CurvePoint(const P256PublicKey& key);

}  // namespace corvane
