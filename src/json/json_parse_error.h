#pragma once

#include <stdexcept>

namespace corvane {

// An error inside a document (a malformed "\u" escape, a number out of range): it fails the
// whole document, not just the value being read.
class EJsonParseError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

}  // namespace corvane
