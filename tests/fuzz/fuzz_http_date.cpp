// Date texts and header tokens come from servers: no input may crash them, and their results must
// stay inside their stated ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "net/http/http_date.h"
#include "base/names_hash.h"
#include "base/text_helpers.h"
#include "net/http/url_helpers.h"
#include "platform/local_time.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void CheckDate(std::string_view input) {
  using namespace corvane;
  const DateTime date = ParseHttpDate(input);
  Check(!input.empty() || date == 0);
  LocalFileTimeToFileTime(DateTimeToFileStamp(date));
  int minutes = 0;
  ZoneOffsetFromName(input, minutes);
  const DateTime time = ClockTimeFromText(input);
  Check(time == -1 || (time >= 0 && time < 1));
  const int month = MonthFromName(input);
  Check(month >= 0 && month <= 12);
}

// What the cutting helpers return and leave is always made of the input's own bytes.
void CheckTokens(std::string_view input) {
  using namespace corvane;
  std::string rest(input);
  const std::string first = CutAtAny(rest, " :");
  Check(input.starts_with(first) && input.ends_with(rest) && first.size() + rest.size() <= input.size());
  rest = input;
  const std::string last = CutAtLastAny(rest, "/\\");
  Check(input.starts_with(rest) && input.ends_with(last) && last.size() + rest.size() <= input.size());
  Check(Base64Text(input).size() == (input.size() + 2) / 3 * 4);
  PercentEncode(input, true);
  HashName(input);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("TZ", "CST-8", 1);
  ::tzset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckDate(input);
  CheckTokens(input);
  return 0;
}
