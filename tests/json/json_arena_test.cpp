// A parsed document's values below its root share one arena of capped size; values of both kinds
// may meet in one tree, and each must be freed exactly once.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "json/json_list.h"
#include "json/json_object.h"
#include "json/json_parser.h"

namespace corvane {
namespace {

struct DenseCase {
  std::string open, unit, close;
};

void PrintTo(const DenseCase& c, std::ostream* os) { *os << c.open << c.unit << c.unit << "..." << c.close; }

class DenseDocument : public ::testing::TestWithParam<DenseCase> {};

// The values that take the most memory for their text stay within the tree's limit.
TEST_P(DenseDocument, ParsesWithinTheTreeLimit) {
  const DenseCase& c = GetParam();
  constexpr int kUnits = 500'000;
  std::string text = c.open;
  for (int i = 0; i < kUnits; ++i) text += c.unit;
  text += c.close;
  const auto root = TJson::ParseDocument(text);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->ElementCount(), kUnits);
}

INSTANTIATE_TEST_SUITE_P(Units, DenseDocument,
                         ::testing::Values(DenseCase{"[", "\"\"", "]"}, DenseCase{"[", "[]", "]"},
                                           DenseCase{"[", "{}", "]"}, DenseCase{"[", "0 ", "]"},
                                           DenseCase{"[", "{\"\":\"\"}", "]"}, DenseCase{"{", "\"\":0", "}"}));

TEST(MixedOwners, AParsedRootInsideAHandMadeList) {
  auto list = std::make_unique<TJsonList>();
  list->AppendElement(TJson::ParseDocument(R"([{"a":[1,"x"]},{"b":{}}])"));
  list->AppendElement(TJson::ParseDocument(R"({"c":[[]]})"));
  list->AppendElement(TJson::ParseDocument(R"("text")"));
  ASSERT_EQ(list->ElementCount(), 3);
  EXPECT_EQ(JsonAs<TJsonObject>(list->ElementAt(0)->ElementAt(1))->ElementCount(), 1);
  list.reset();
}

TEST(MixedOwners, HandMadeValuesInsideAParsedRoot) {
  auto root = TJson::ParseDocument(R"([{"a":1},[2]])");
  ASSERT_NE(root, nullptr);
  auto& list = static_cast<TJsonList&>(*root);
  auto object = std::make_unique<TJsonObject>();
  object->AppendElement(u"parsed", TJson::ParseDocument("[3]"));
  list.AppendElement(std::move(object));
  list.AppendElement(std::make_unique<TJsonString>(u"made"));
  EXPECT_EQ(list.WideTextAt(3), u"made");
  root.reset();
}

}  // namespace
}  // namespace corvane
