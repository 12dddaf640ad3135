#pragma once

#include <cstdint>

namespace corvane {

// A bar's position and maximum as posted to the window.
struct ProgressParams {
  uint32_t position = 0;
  uint32_t maximum = 0;
  friend bool operator==(const ProgressParams&, const ProgressParams&) = default;
};

// Brings a 64-bit position and maximum into 31 bits together, so that a bar over more than 2 GiB
// keeps moving where the low bits alone would wrap: values that fit stay exact, larger ones are
// both divided by the same power of two, which keeps the order and makes the end exactly full.
// Negative values count as 0.
ProgressParams ScaledProgress(int64_t position, int64_t maximum);

}  // namespace corvane
