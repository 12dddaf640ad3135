#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace corvane {

// A test-case name made from a case's label: letters and digits kept, anything else "_".
template <class Case>
std::string LabelName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char c : std::string(info.param.label)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

}  // namespace corvane
