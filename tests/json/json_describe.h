#pragma once

#include <string>

#include "json/json_value.h"

namespace corvane::test {

// A compact text of a parsed value for table tests: [1,2], {a:1}, 'text' (UTF-8), true, null;
// "(none)" for no value.
std::string DescribeJson(const TJsonBase* value);

}  // namespace corvane::test
