/*
 * Builds a compact text of a value tree by recursion. DescribeJson dispatches on KindOf and casts
 * to the matching class; lists and objects go through DescribeChildren, which joins the children's
 * texts with commas and calls DescribeJson again for each one.
 */
#include "json_describe.h"

#include <cstdio>

#include "json/json_list.h"
#include "json/json_object.h"
#include "platform/codepage.h"

namespace corvane::test {
namespace {

// %Lg keeps six significant digits, so -50 prints as "-50" and 0.25 as "0.25"; very large or small
// values switch to exponent form.
std::string DescribeNumber(long double number) {
  char text[64];
  std::snprintf(text, sizeof text, "%Lg", number);
  return text;
}

// When with_names is set, every child is cast to TJsonPair without a check. Names print unquoted,
// as in {a:1}.
std::string DescribeChildren(const TJsonCustomList& container, bool with_names) {
  std::string text;
  for (int32_t i = 0; i < container.ElementCount(); ++i) {
    if (i > 0) text += ',';
    const TJsonBase* child = container.ElementAt(i);
    if (with_names) {
      const auto& pair = static_cast<const TJsonPair&>(*child);
      text += WideToUtf8(pair.Name()) + ":" + DescribeJson(pair.Value());
    } else {
      text += DescribeJson(child);
    }
  }
  return text;
}

}  // namespace

std::string DescribeJson(const TJsonBase* value) {
  // A null pointer, such as a failed parse, prints "(none)".
  if (!value) return "(none)";
  switch (value->KindOf()) {
    case JsonKind::jsNumber: return DescribeNumber(static_cast<const TJsonNumber*>(value)->Value());
    case JsonKind::jsString: return "'" + WideToUtf8(static_cast<const TJsonString*>(value)->Value()) + "'";
    case JsonKind::jsBoolean: return static_cast<const TJsonBoolean*>(value)->Value() ? "true" : "false";
    case JsonKind::jsNull: return "null";
    case JsonKind::jsList: return "[" + DescribeChildren(*static_cast<const TJsonList*>(value), false) + "]";
    case JsonKind::jsObject: return "{" + DescribeChildren(*static_cast<const TJsonObject*>(value), true) + "}";
    case JsonKind::jsBase: return "base";
  }
  return "?";
}

}  // namespace corvane::test
