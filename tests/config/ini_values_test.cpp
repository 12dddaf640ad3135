/*
 * Exercises the INI helpers: ParseIniInteger's text rules, the typed readers' fallbacks against a
 * file rewritten for each case, the writers' exact output, and the exception a refused write
 * raises.
 */
#include "config/ini_values.h"

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using test::TempFolder;
using test::WriteFile;

TEST(IniValues, IntegerTextsConvertAsDecimalOrDollarHex) {
  // Decimal text must fit int32, so 2147483648 fails. Dollar hex is read as a 32-bit pattern, so
  // $FFFFFFFF gives -1. Leading spaces pass, but a 0x prefix does not.
  const std::pair<const char*, std::optional<int32_t>> cases[] = {
      {"0", 0},           {"42", 42},          {"-7", -7},          {"+7", 7},
      {"$1F", 31},        {"$ff", 255},        {"$FFFFFFFF", -1},   {"-$10", -16},
      {"2147483647", 2147483647},              {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},            {"$100000000", std::nullopt},
      {"", std::nullopt}, {"$", std::nullopt}, {"-", std::nullopt}, {"2x", std::nullopt},
      {"1.5", std::nullopt}, {"yes", std::nullopt}, {"0x10", std::nullopt}, {"  12", 12},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(ParseIniInteger(text), expected) << text;
  }
}

TEST(IniValues, TypedReadersApplyTheirRulesAndDefaults) {
  struct Case {
    const char* value;
    int32_t integer;  // read with fallback 5
    bool flag;        // read with fallback true
  };
  // Unlike ParseIniInteger, ReadIniInteger also takes 0x and 0X prefixes, and text it cannot read
  // gives the fallback 5. The flag reads false only where the value reads as 0, quoted "0"
  // included, and true in every other case here.
  const Case cases[] = {
      {"0x2", 2, true},  {"0X1f", 31, true}, {"$2", 2, true},   {"2x", 5, true},
      {"258", 258, true}, {"0", 0, false},   {"yes", 5, true},  {"", 5, true},
      {"0x", 5, true},   {"-1", -1, true},   {"\"0\"", 0, false},
  };
  TempFolder dir;
  for (const Case& c : cases) {
    WriteFile(dir / "t.ini", std::string("[Main]\nv=") + c.value + "\n");
    EXPECT_EQ(ReadIniInteger(dir / "t.ini", "Main", "v", 5), c.integer) << c.value;
    EXPECT_EQ(ReadIniFlag(dir / "t.ini", "Main", "v", true), c.flag) << c.value;
  }
  EXPECT_FALSE(ReadIniFlag(dir / "missing.ini", "Main", "v", false));
  EXPECT_EQ(ReadIniText(dir / "missing.ini", "Main", "v", "fallback"), "fallback");
}

TEST(IniValues, WritersUseDecimalAndOneOrZero) {
  TempFolder dir;
  WriteIniInteger(dir / "w.ini", "Main", "n", -12);
  WriteIniFlag(dir / "w.ini", "Main", "f", true);
  WriteIniText(dir / "w.ini", "Main", "t", "\xD6\xD0");
  // The section comes first, keys follow in call order, lines end in CRLF, integers are decimal
  // and the flag is written as 1. Text bytes pass through unchanged.
  EXPECT_EQ(test::ReadFile(dir / "w.ini"), "[Main]\r\nn=-12\r\nf=1\r\nt=\xD6\xD0\r\n");
}

TEST(IniValues, RefusedWriteRaisesWithThePath) {
  TempFolder dir;
  WriteFile(dir / "ro.ini", "[Main]\n");
  // Asserted because without the read-only mark the write would succeed and the test would prove
  // nothing.
  ASSERT_TRUE(SetFileReadOnly(dir / "ro.ini"));
  try {
    WriteIniInteger(dir / "ro.ini", "Main", "n", 1);
    FAIL() << "no error raised";
  } catch (const EIniWriteError& error) {
    EXPECT_EQ(std::string(error.what()), "Unable to write to " + (dir / "ro.ini"));
  }
}

}  // namespace
}  // namespace corvane
