/*
 * Tests the parser's depth bound TJson::kMaxDepth for lists and objects, and that very deep trees
 * built by hand are destroyed without deep recursion.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "json/json_list.h"
#include "json/json_object.h"
#include "json/json_parser.h"

namespace corvane {
namespace {

// Depth 3 gives "[[[]]]".
std::string NestedLists(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Depth 2 gives {"a":{"a":1}}.
std::string NestedObjects(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "{\"a\":";
  text += "1";
  return text + std::string(depth, '}');
}

// Follows first elements while they are lists; the innermost empty list has no first element, so
// "[[]]" counts 2.
int32_t DepthOf(const TJsonBase* value) {
  int32_t depth = 0;
  for (; value && value->KindOf() == JsonKind::jsList; value = value->ElementAt(0)) ++depth;
  return depth;
}

TEST(Nesting, AcceptsContainersUpToTheBound) {
  const auto lists = TJson::ParseDocument(NestedLists(TJson::kMaxDepth));
  EXPECT_EQ(DepthOf(lists.get()), TJson::kMaxDepth);
  EXPECT_NE(TJson::ParseDocument(NestedObjects(TJson::kMaxDepth)), nullptr);
}

// In the last document the outer list adds one level to kMaxDepth nested lists, so the limit is
// passed after earlier siblings were already parsed.
TEST(Nesting, OneLevelBeyondTheBoundFailsTheDocument) {
  EXPECT_EQ(TJson::ParseDocument(NestedLists(TJson::kMaxDepth + 1)), nullptr);
  EXPECT_EQ(TJson::ParseDocument(NestedObjects(TJson::kMaxDepth + 1)), nullptr);
  // Also when the deep part sits inside a wide document, after siblings were built.
  EXPECT_EQ(TJson::ParseDocument("[1, {\"a\":[2]}, " + NestedLists(TJson::kMaxDepth) + "]"), nullptr);
}

// Neither text is ever closed; the second opens two levels per repetition, 400,000 in all, far
// beyond the bound.
TEST(Nesting, AMillionOpeningBracketsFailCleanly) {
  EXPECT_EQ(TJson::ParseDocument(std::string(1'000'000, '[')), nullptr);
  std::string objects;
  for (int i = 0; i < 200'000; ++i) objects += "{\"a\":[";
  EXPECT_EQ(TJson::ParseDocument(objects), nullptr);
}

enum class Shape { kLists, kObjects, kAlternating };

// A chain of containers, each holding the next, built by hand beyond anything the parser accepts.
std::unique_ptr<TJsonBase> DeepChain(Shape shape, int levels) {
  // The chain starts from a number. Each level wraps it and adds a sibling, null or an empty
  // object, so every container holds exactly two elements.
  std::unique_ptr<TJsonBase> chain = std::make_unique<TJsonNumber>(1);
  for (int i = 0; i < levels; ++i) {
    // In the alternating shape, even levels are lists and odd levels objects, so with 500,000
    // levels the outermost is an object.
    const bool list = shape == Shape::kLists || (shape == Shape::kAlternating && i % 2 == 0);
    if (list) {
      auto container = std::make_unique<TJsonList>();
      container->AppendElement(std::move(chain));
      container->AppendElement(std::make_unique<TJsonNull>());
      chain = std::move(container);
    } else {
      auto container = std::make_unique<TJsonObject>();
      container->AppendElement(u"a", std::move(chain));
      container->AppendElement(u"b", std::make_unique<TJsonObject>());
      chain = std::move(container);
    }
  }
  return chain;
}

// Recursive destruction would need tens of megabytes of stack at this depth and crash.
constexpr int kDeepLevels = 500'000;

class DeepFree : public ::testing::TestWithParam<Shape> {};

// The reset destroys the whole chain at once, which is where any recursion would exhaust the
// stack.
TEST_P(DeepFree, UsesNoDeepRecursion) {
  std::unique_ptr<TJsonBase> chain = DeepChain(GetParam(), kDeepLevels);
  ASSERT_EQ(chain->ElementCount(), 2);
  chain.reset();
}

INSTANTIATE_TEST_SUITE_P(Shapes, DeepFree, ::testing::Values(Shape::kLists, Shape::kObjects, Shape::kAlternating));

// The chain's root is owned by a pair rather than a container, so freeing it starts from the
// pair's value.
TEST(DeepFree, APairHoldingADeepChain) {
  auto pair = std::make_unique<TJsonPair>(u"deep", DeepChain(Shape::kAlternating, kDeepLevels));
  ASSERT_EQ(pair->Value()->ElementCount(), 2);
  pair.reset();
}

}  // namespace
}  // namespace corvane
