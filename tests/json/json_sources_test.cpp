/*
 * Tests how TJsonStreamed turns a stream or a file into a parsed document. Parsing starts at the
 * stream's current read position and reads to its end, and a byte order mark at that position is
 * skipped. A missing stream, an exhausted one, input over TJson::kMaxDocumentBytes, an unopenable
 * path or content that does not parse all give null. The file case checks that escapes, numbers
 * and flags reach TJsonObject's typed getters intact.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "json/json_list.h"
#include "json/json_object.h"
#include "json/json_streamed.h"
#include "json_describe.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

TEST(ParseDocumentStream, ReadsFromTheCurrentPositionToTheEnd) {
  std::istringstream stream("garbage{{{ [1, {\"File\":\"a.dat\"}] trailing");
  // Position 10 is just past the ten bytes of garbage and braces, so the parser never sees the
  // broken prefix; the word after the list does not make the result null.
  stream.seekg(10);
  const auto root = TJsonStreamed::ParseDocumentStream(&stream);
  EXPECT_EQ(test::DescribeJson(root.get()), "[1,{File:'a.dat'}]");
  // The whole remainder has been consumed, trailing word included, so the stream stands at its
  // end.
  EXPECT_TRUE(stream.eof());
}

TEST(ParseDocumentStream, ByteOrderMarkAtThePosition) {
  std::istringstream stream("xx\xEF\xBB\xBF{\"a\":true}");
  // Skipping the two leading bytes puts the byte order mark at the read position, where it is
  // dropped before parsing.
  stream.seekg(2);
  EXPECT_EQ(test::DescribeJson(TJsonStreamed::ParseDocumentStream(&stream).get()), "{a:true}");
}

TEST(ParseDocumentStream, NoStreamOrNothingLeftGivesNull) {
  EXPECT_EQ(TJsonStreamed::ParseDocumentStream(nullptr), nullptr);
  std::istringstream stream("[1]");
  // Seeking to 3, the length of "[1]", leaves nothing to read, which gives null just as a null
  // stream does.
  stream.seekg(3);
  EXPECT_EQ(TJsonStreamed::ParseDocumentStream(&stream), nullptr);
}

TEST(ParseDocumentStream, RefusesMoreThanTheDocumentLimit) {
  // One byte over the limit: a single '1' padded with spaces, so length is the only difference
  // from the fitting case below.
  std::string text(TJson::kMaxDocumentBytes + 1, ' ');
  text[0] = '1';
  std::istringstream stream(text);
  EXPECT_EQ(TJsonStreamed::ParseDocumentStream(&stream), nullptr);
  // Exactly kMaxDocumentBytes bytes still parse to the number 1, so the limit is inclusive.
  std::istringstream fits(text.substr(0, TJson::kMaxDocumentBytes));
  EXPECT_EQ(test::DescribeJson(TJsonStreamed::ParseDocumentStream(&fits).get()), "1");
}

TEST(ParseDocumentFile, ParsesTheWholeFile) {
  test::TempFolder folder;
  // The content starts with a byte order mark and ends with CRLF, and the doubled backslash in the
  // JSON text becomes one in the File value.
  test::WriteFile(folder / "update.json",
                  "\xEF\xBB\xBF[{\"File\":\"data\\\\a.dat\",\"Hash\":\"0123456789abcdef0123456789abcdef\","
                  "\"Size\":12,\"IsZip\":true}]\r\n");
  const auto root = TJsonStreamed::ParseDocumentFile(folder / "update.json");
  const TJsonList* list = JsonAs<TJsonList>(root.get());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->ElementCount(), 1);
  const TJsonObject* entry = JsonAs<TJsonObject>(list->ElementAt(0));
  EXPECT_EQ(entry->TextByName("File"), "data\\a.dat");
  EXPECT_EQ(entry->TextByName("Hash"), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(entry->IntByName("Size"), 12);
  EXPECT_TRUE(entry->FlagByName("IsZip"));
}

TEST(ParseDocumentFile, MissingFileFolderOrBadContentGivesNull) {
  test::TempFolder folder;
  EXPECT_EQ(TJsonStreamed::ParseDocumentFile(folder / "missing.json"), nullptr);
  // Passing the folder itself as the path also gives null, as do content with an empty list
  // element and an empty file.
  EXPECT_EQ(TJsonStreamed::ParseDocumentFile(folder.Path()), nullptr);
  test::WriteFile(folder / "bad.json", "[1,,2]");
  EXPECT_EQ(TJsonStreamed::ParseDocumentFile(folder / "bad.json"), nullptr);
  test::WriteFile(folder / "empty.json", "");
  EXPECT_EQ(TJsonStreamed::ParseDocumentFile(folder / "empty.json"), nullptr);
}

}  // namespace
}  // namespace corvane
