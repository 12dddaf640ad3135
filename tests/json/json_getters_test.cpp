/*
 * Table tests for the typed getters on parsed objects and lists. Read runs one by-name getter and
 * turns an EInvalidCast into the InvalidCast marker, so a thrown error and a returned default
 * compare through one EXPECT_EQ on the Result variant. The remaining tests cover JsonAs, the
 * position getters, element and key access on objects and lists, and the ordinals and names of
 * JsonKind.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <variant>

#include "json/json_list.h"
#include "json/json_object.h"
#include "json/json_parser.h"

namespace corvane {
namespace {

// Selects which by-name getter Read calls; PrintTo prints it as its ordinal.
enum class Getter { kInt, kText, kWideText, kFlag };
// Carries no data. The defaulted equality makes any two markers equal, so a Result holding it
// compares like a value.
struct InvalidCast {
  bool operator==(const InvalidCast&) const = default;
};
using Result = std::variant<int32_t, std::string, std::u16string, bool, InvalidCast>;

// Each getter's result becomes the Result alternative of its type. The final return is reached
// only for a Getter outside the four enumerators.
Result Read(const TJsonObject& object, Getter getter, const std::string& name) {
  try {
    switch (getter) {
      case Getter::kInt: return object.IntByName(name);
      case Getter::kText: return object.TextByName(name);
      case Getter::kWideText: return object.WideTextByName(name);
      case Getter::kFlag: return object.FlagByName(name);
    }
  } catch (const EInvalidCast&) {
    return InvalidCast{};
  }
  return InvalidCast{};
}

struct GetterCase {
  std::string document;
  Getter getter;
  std::string name;  // code page 936
  // Either the value the getter should give or InvalidCast when the getter should raise.
  Result expected;
};

// Lets the test framework label a failing case by its document, getter ordinal and name.
void PrintTo(const GetterCase& c, std::ostream* os) {
  *os << "document " << c.document << ", getter " << static_cast<int>(c.getter) << ", name " << c.name;
}

class GetterTable : public ::testing::TestWithParam<GetterCase> {};

// A fresh root is parsed for each case; if the document fails to parse, JsonAs gives null and the
// assertion stops the case.
TEST_P(GetterTable, ReadsTheExpectedValue) {
  const GetterCase& c = GetParam();
  const auto root = TJson::ParseDocument(c.document);
  const TJsonObject* object = JsonAs<TJsonObject>(root.get());
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(Read(*object, c.getter, c.name), c.expected);
}

// The saturation bounds, e.g. 3e9 exceeds 2147483647 and reads as kIntMax, -3e9 as kIntMin.
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

// In the last case the first "p" is a boolean, so the text getter raises even though a later "p"
// holds text: lookup stops at the first pair of the name.
INSTANTIATE_TEST_SUITE_P(
    ByName, GetterTable,
    ::testing::Values(
        // Numbers are cut toward zero; beyond 32 bits they saturate.
        GetterCase{R"({"n":-2.9})", Getter::kInt, "n", -2}, GetterCase{R"({"n":7.99})", Getter::kInt, "n", 7},
        GetterCase{R"({"n":-0.5})", Getter::kInt, "n", 0}, GetterCase{R"({"n":2147483647})", Getter::kInt, "n", kIntMax},
        GetterCase{R"({"n":3e9})", Getter::kInt, "n", kIntMax}, GetterCase{R"({"n":-3e9})", Getter::kInt, "n", kIntMin},
        GetterCase{R"({"n":4294967297})", Getter::kInt, "n", kIntMax},
        // Repeated names: the first pair wins.
        GetterCase{R"({"a":1,"a":2})", Getter::kInt, "a", 1},
        GetterCase{R"({"a":"x","b":true,"a":5})", Getter::kText, "a", std::string("x")},
        // Texts: UTF-16 as is, or converted to code page 936.
        GetterCase{R"({"s":"\u4e2d"})", Getter::kWideText, "s", std::u16string(u"\u4e2d")},
        GetterCase{R"({"s":"\u4e2d"})", Getter::kText, "s", std::string("\xD6\xD0")},
        GetterCase{"{\"s\":\"\xE4\xB8\xAD\xE6\x96\x87\"}", Getter::kText, "s", std::string("\xD6\xD0\xCE\xC4")},
        GetterCase{"{\"s\":\"\xD6\xD0\"}", Getter::kWideText, "s", std::u16string()},
        GetterCase{"{\"s\":\"\xD6\xD0\"}", Getter::kText, "s", std::string()},
        GetterCase{R"({"s":"a\qb"})", Getter::kText, "s", std::string("ab")},
        GetterCase{R"({"s":"\ud83d\ude00"})", Getter::kWideText, "s", std::u16string(u"\U0001F600")},
        GetterCase{R"({"s":"\ud83d\ude00"})", Getter::kText, "s", std::string("?")},
        GetterCase{R"({"s":"C:\\data\\update.local"})", Getter::kText, "s", std::string("C:\\data\\update.local")},
        // Names: exact, case-sensitive, given in code page 936; the empty name is never found.
        GetterCase{"{\"\xE4\xB8\xAD\":3}", Getter::kInt, "\xD6\xD0", 3},
        GetterCase{R"({"A":1})", Getter::kInt, "a", 0}, GetterCase{R"({"":5})", Getter::kInt, "", 0},
        // Flags.
        GetterCase{R"({"f":true})", Getter::kFlag, "f", true}, GetterCase{R"({"f":false})", Getter::kFlag, "f", false},
        // Missing names give defaults.
        GetterCase{R"({"p":"80"})", Getter::kInt, "q", 0}, GetterCase{R"({"p":1})", Getter::kText, "q", std::string()},
        GetterCase{R"({"p":1})", Getter::kWideText, "q", std::u16string()},
        GetterCase{R"({"p":1})", Getter::kFlag, "q", false},
        // Another kind is never converted.
        GetterCase{R"({"p":"80"})", Getter::kInt, "p", InvalidCast{}},
        GetterCase{R"({"p":80})", Getter::kText, "p", InvalidCast{}},
        GetterCase{R"({"p":80})", Getter::kWideText, "p", InvalidCast{}},
        GetterCase{R"({"p":1})", Getter::kFlag, "p", InvalidCast{}},
        GetterCase{R"({"p":null})", Getter::kText, "p", InvalidCast{}},
        GetterCase{R"({"p":[1]})", Getter::kInt, "p", InvalidCast{}},
        GetterCase{R"({"p":true,"p":"x"})", Getter::kText, "p", InvalidCast{}}));

// JsonAs gives the value for its own kind, raises for any other kind, and gives null for a null
// input; ElementAt(2) is past the end of a two-element list, so it is null.
TEST(JsonAs, TakesAValueAsItsKindOrRaises) {
  const auto root = TJson::ParseDocument(R"([{"a":1}, 2])");
  const TJsonList* list = JsonAs<TJsonList>(root.get());
  ASSERT_NE(list, nullptr);
  EXPECT_NE(JsonAs<TJsonObject>(list->ElementAt(0)), nullptr);
  EXPECT_THROW(JsonAs<TJsonObject>(list->ElementAt(1)), EInvalidCast);
  EXPECT_THROW(JsonAs<TJsonObject>(root.get()), EInvalidCast);
  EXPECT_EQ(JsonAs<TJsonObject>(list->ElementAt(2)), nullptr);
}

// Positions use the same conversions as names: -2.9 cuts to -2, the string at 4 raises for IntAt,
// and positions 5 and -1 lie outside the list and give defaults.
TEST(PositionGetters, FollowTheByNameRules) {
  const auto root = TJson::ParseDocument(R"([-2.9, "\u4e2d", true, 0.25, "80"])");
  const TJsonList* list = JsonAs<TJsonList>(root.get());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->IntAt(0), -2);
  EXPECT_EQ(list->TextAt(1), "\xD6\xD0");
  EXPECT_EQ(list->WideTextAt(1), u"\u4e2d");
  EXPECT_TRUE(list->FlagAt(2));
  // 0.25 is exactly representable, so exact equality holds.
  EXPECT_EQ(list->FloatAt(3), 0.25L);
  EXPECT_THROW(list->IntAt(4), EInvalidCast);
  EXPECT_EQ(list->IntAt(5), 0);
  EXPECT_EQ(list->TextAt(-1), "");
}

// A position on an object is resolved through the name stored there, so position 2, named "a",
// reads the first "a", which holds 1.
TEST(PositionGetters, OnAnObjectReadTheFirstPairOfTheNameAtThatPosition) {
  const auto root = TJson::ParseDocument(R"({"a":1, "b":"x", "a":"two", "":7})");
  const TJsonObject* object = JsonAs<TJsonObject>(root.get());
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->IntAt(0), 1);
  EXPECT_EQ(object->TextAt(1), "x");
  EXPECT_EQ(object->IntAt(2), 1);  // the repeated name reads the first "a"
  EXPECT_EQ(object->IntAt(3), 0);  // the empty name is never found
}

// ElementAt on an object yields the pair itself, whose kind name is "jsBase". Out of range
// positions give null, PairNameAt gives an empty name, and FindName gives -1 for a missing name.
TEST(ElementAccess, ObjectsYieldPairsAndKeysSelectByKind) {
  const auto root = TJson::ParseDocument(R"({"a":[10, 20], "b":null})");
  const TJsonObject* object = JsonAs<TJsonObject>(root.get());
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->ElementCount(), 2);
  EXPECT_EQ(object->ElementAt(0)->KindName(), "jsBase");
  EXPECT_EQ(static_cast<const TJsonPair*>(object->ElementAt(1))->Name(), u"b");
  EXPECT_EQ(object->ElementAt(2), nullptr);
  EXPECT_EQ(object->ElementAt(-1), nullptr);
  EXPECT_EQ(object->PairNameAt(5), u"");
  EXPECT_EQ(object->FindName("b"), 1);
  EXPECT_EQ(object->FindName("c"), -1);

  // A string key selects by name on an object.
  const TJsonBase* list = object->ValueByKey(std::string_view("a"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->KindName(), "jsList");
  // An integer key selects by position and, on an object, returns the pair, the same pointer as
  // ElementAt, not the pair's value.
  EXPECT_EQ(object->ValueByKey(int32_t{1}), object->ElementAt(1));
  EXPECT_EQ(list->ValueByKey(int32_t{1}), list->ElementAt(1));
  // On a list, a string key finds nothing, even one that spells a valid position.
  EXPECT_EQ(list->ValueByKey(std::string_view("1")), nullptr);
  EXPECT_EQ(object->ValueByName("b")->KindOf(), JsonKind::jsNull);
}

// The ordinals follow the declared order from 0 to 6, and each name is the enumerator's own
// identifier; 7 is the number of kinds listed.
TEST(JsonKind, OrdinalsAndNames) {
  const JsonKind kinds[] = {JsonKind::jsBase, JsonKind::jsNumber, JsonKind::jsString, JsonKind::jsBoolean,
                            JsonKind::jsNull, JsonKind::jsList,   JsonKind::jsObject};
  const char* names[] = {"jsBase", "jsNumber", "jsString", "jsBoolean", "jsNull", "jsList", "jsObject"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(static_cast<int>(kinds[i]), i);
    EXPECT_EQ(JsonKindName(kinds[i]), names[i]);
  }
}

}  // namespace
}  // namespace corvane
