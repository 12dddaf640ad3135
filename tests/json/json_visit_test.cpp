/*
 * Tests TJsonCustomList::VisitElements, which calls a visitor with a name, a value and a continue
 * flag for each element. Object members are named in code page 936 and skipped when that name
 * comes out empty, and list elements are named by their index. VisitAll records each name with a
 * description of its value and clears the flag at the stop_after-th call, so visiting can be seen
 * to end right there. An empty visitor does nothing, and an EInvalidCast thrown inside the visitor
 * reaches the caller.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "json/json_list.h"
#include "json/json_object.h"
#include "json/json_parser.h"
#include "json/json_typed_read.h"
#include "json_describe.h"

namespace corvane {
namespace {

using Visits = std::vector<std::pair<std::string, std::string>>;

// Visits the container, stopping after `stop_after` calls when it is not negative.
Visits VisitAll(const TJsonCustomList& container, int stop_after = -1) {
  Visits visits;
  container.VisitElements([&](const std::string& name, const TJsonBase& value, bool& continue_visit) {
    // VisitAll clears the flag only on the call it stops at, so finding it cleared on entry would
    // mean visiting went on after a stop.
    EXPECT_TRUE(continue_visit);
    visits.emplace_back(name, test::DescribeJson(&value));
    // With the default -1 the size never equals stop_after, so every element is visited.
    if (static_cast<int>(visits.size()) == stop_after) continue_visit = false;
  });
  return visits;
}

TEST(VisitElements, RepeatedNamesYieldTheFirstValue) {
  const auto root = TJson::ParseDocument(R"({"a":1,"a":2})");
  const TJsonObject* object = JsonAs<TJsonObject>(root.get());
  ASSERT_NE(object, nullptr);
  // Both members named a are visited, but each reports 1: a repeated name resolves to its first
  // value.
  EXPECT_EQ(VisitAll(*object), (Visits{{"a", "1"}, {"a", "1"}}));
}

TEST(VisitElements, ObjectNamesComeInCodePage936AndEmptyNamesAreSkipped) {
  // Four members: an ordinary name, an empty name, a well-formed UTF-8 name and a name that is not
  // valid UTF-8.
  const auto root = TJson::ParseDocument("{\"x\":null, \"\":1, \"\xE4\xB8\xAD\":[2], \"\xD6\xD0\":3}");
  const TJsonObject* object = JsonAs<TJsonObject>(root.get());
  ASSERT_NE(object, nullptr);
  // All four pairs are stored; the empty and ill-formed names are dropped only while visiting.
  ASSERT_EQ(object->ElementCount(), 4);
  // The last pair's name is ill-formed UTF-8, so it is empty as well.
  EXPECT_EQ(VisitAll(*object), (Visits{{"x", "null"}, {"\xD6\xD0", "[2]"}}));
}

TEST(VisitElements, ListNamesArePositions) {
  const auto root = TJson::ParseDocument(R"([true, "s", {}])");
  const TJsonList* list = JsonAs<TJsonList>(root.get());
  ASSERT_NE(list, nullptr);
  // Positions start at 0 and are passed as decimal text.
  EXPECT_EQ(VisitAll(*list), (Visits{{"0", "true"}, {"1", "'s'"}, {"2", "{}"}}));
}

TEST(VisitElements, StopsAfterTheCallThatClearsTheFlag) {
  const auto root = TJson::ParseDocument("[1, 2, 3, 4]");
  const TJsonList* list = JsonAs<TJsonList>(root.get());
  ASSERT_NE(list, nullptr);
  // Clearing the flag on the second call keeps that call's element, and no third call follows.
  EXPECT_EQ(VisitAll(*list, 2), (Visits{{"0", "1"}, {"1", "2"}}));
}

TEST(VisitElements, WithoutAVisitorNothingHappens) {
  const auto root = TJson::ParseDocument("[1]");
  const TJsonList* list = JsonAs<TJsonList>(root.get());
  ASSERT_NE(list, nullptr);
  // A default-constructed TJsonVisitor holds no callable, and visiting with it must not throw.
  EXPECT_NO_THROW(list->VisitElements(TJsonVisitor()));
}

TEST(VisitElements, AnInvalidCastInTheVisitorReachesTheCaller) {
  const auto root = TJson::ParseDocument(R"({"server":[{"port":"80"}]})");
  const TJsonObject* object = JsonAs<TJsonObject>(root.get());
  ASSERT_NE(object, nullptr);
  EXPECT_THROW(object->VisitElements([](const std::string&, const TJsonBase& value, bool&) {
    // port holds a string, so reading it as an integer throws EInvalidCast, which VisitElements
    // passes on instead of swallowing it.
    JsonAs<TJsonObject>(value.ElementAt(0))->IntByName("port");
  }),
               EInvalidCast);
}

}  // namespace
}  // namespace corvane
