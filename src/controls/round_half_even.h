#pragma once

#include <cmath>

namespace corvane {

// To the nearest integer, halves to the even neighbour, whatever the floating-point
// environment's rounding mode.
inline double RoundHalfEven(double value) {
  const double down = std::floor(value);
  const double fraction = value - down;
  if (fraction < 0.5) return down;
  if (fraction > 0.5) return down + 1;
  return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

}  // namespace corvane
