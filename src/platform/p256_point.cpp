#include "platform/p256_point.h"

#include <array>
#include <cstdint>

namespace corvane {
namespace {

// A number below 2^256 as eight 32-bit limbs, the lowest first.
using Number = std::array<uint32_t, 8>;

Number FromBigEndian(const uint8_t* bytes) {
  Number number{};
  for (size_t i = 0; i < 32; ++i) {
    number[(31 - i) / 4] |= static_cast<uint32_t>(bytes[i]) << (8 * ((31 - i) % 4));
  }
  return number;
}

constexpr uint8_t kPrimeBytes[32] = {0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                                     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff,
                                     0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
constexpr uint8_t kBBytes[32] = {0x5a, 0xc6, 0x35, 0xd8, 0xaa, 0x3a, 0x93, 0xe7, 0xb3, 0xeb, 0xbd,
                                 0x55, 0x76, 0x98, 0x86, 0xbc, 0x65, 0x1d, 0x06, 0xb0, 0xcc, 0x53,
                                 0xb0, 0xf6, 0x3b, 0xce, 0x3c, 0x3e, 0x27, 0xd2, 0x60, 0x4b};

const Number& Prime() {
  static const Number prime = FromBigEndian(kPrimeBytes);
  return prime;
}

bool Less(const Number& a, const Number& b) {
  for (size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i];
  }
  return false;
}

// a += b; the carry out of the top limb.
uint32_t Add(Number& a, const Number& b) {
  uint64_t carry = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    carry += static_cast<uint64_t>(a[i]) + b[i];
    a[i] = static_cast<uint32_t>(carry);
    carry >>= 32;
  }
  return static_cast<uint32_t>(carry);
}

// a -= b; the borrow out of the top limb.
uint32_t Subtract(Number& a, const Number& b) {
  int64_t borrow = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const int64_t difference = static_cast<int64_t>(a[i]) - b[i] - borrow;
    a[i] = static_cast<uint32_t>(difference);
    borrow = difference < 0 ? 1 : 0;
  }
  return static_cast<uint32_t>(borrow);
}

// For a, b below the prime; the wrap-arounds of 2^256 cancel out.
Number AddMod(Number a, const Number& b) {
  if (Add(a, b) != 0 || !Less(a, Prime())) Subtract(a, Prime());
  return a;
}

Number SubtractMod(Number a, const Number& b) {
  if (Subtract(a, b) != 0) Add(a, Prime());
  return a;
}

// The 512-bit product, then reduced one bit at a time from the top (a few checks per key, so
// plainness wins over speed).
Number MultiplyMod(const Number& a, const Number& b) {
  std::array<uint32_t, 16> product{};
  for (size_t i = 0; i < a.size(); ++i) {
    uint64_t carry = 0;
    for (size_t j = 0; j < b.size(); ++j) {
      carry += static_cast<uint64_t>(a[i]) * b[j] + product[i + j];
      product[i + j] = static_cast<uint32_t>(carry);
      carry >>= 32;
    }
    product[i + b.size()] = static_cast<uint32_t>(carry);
  }
  const Number one = {1};
  Number result{};
  for (size_t bit = 512; bit-- > 0;) {
    result = AddMod(result, result);
    if ((product[bit / 32] >> (bit % 32)) & 1) result = AddMod(result, one);
  }
  return result;
}

}  // namespace

bool IsP256CurvePoint(const P256PublicKey& key) {
  if (key[0] != 0x04) return false;
  const Number x = FromBigEndian(key.data() + 1);
  const Number y = FromBigEndian(key.data() + 33);
  if (!Less(x, Prime()) || !Less(y, Prime())) return false;
  const Number x_squared = MultiplyMod(x, x);
  Number right = MultiplyMod(x_squared, x);
  for (int i = 0; i < 3; ++i) right = SubtractMod(right, x);
  right = AddMod(right, FromBigEndian(kBBytes));
  return MultiplyMod(y, y) == right;
}

}  // namespace corvane
