/*
 * Tests how TServerList loads a zlib-compressed JSON config.dat. Each object of the "server" array
 * becomes a TServerInfo: records whose recommend has low byte 2 go to Recommended, while those
 * with 0 or 1 go to Zones. The last recommended record with default 1 becomes the default, and the
 * first "dns" element's "host" sets LocalNetAddress. The cases pin which errors raise and what
 * state each failure leaves, the size limits on the file and the inflated text, FindServer's
 * fallback order, and copying a record.
 */
#include "config/server_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "config/server_config_fixture.h"
#include "base/zlib_stream.h"
#include "json/json_value.h"
#include "net/probe/case_name.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using test::Ids;
using test::ServerJson;
using test::ServerListJson;
using test::TempFolder;
using test::WriteConfigDat;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// "中" and "区" in code page 936.
const std::string kAnsiZhong = "\xD6\xD0";
const std::string kAnsiQu = "\xC7\xF8";

struct FieldCase {
  const char* label;
  std::string server;  // one server object
  bool recommended;
  std::u16string name;
  std::u16string alias;
  std::string ip;
  int32_t port;
  int32_t id;
  uint8_t recommend;
  int32_t default_flag;
  int32_t version;
  std::string patch_url;
};

class ServerFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(ServerFields, AreReadIntoTheRecord) {
  const FieldCase& c = GetParam();
  TempFolder dir;
  WriteConfigDat(dir / "config.dat", ServerListJson({c.server}));
  TServerList config;
  config.LoadServerList(dir / "config.dat");
  // The case's flag says which list must hold the single record; the other list must stay empty.
  const ServerList& list = c.recommended ? config.Recommended() : config.Zones();
  const ServerList& other = c.recommended ? config.Zones() : config.Recommended();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_THAT(other, IsEmpty());
  const TServerInfo& s = *list[0];
  EXPECT_EQ(s.Name, c.name);
  EXPECT_EQ(s.Alias, c.alias);
  EXPECT_EQ(s.Ip, c.ip);
  EXPECT_EQ(s.Port, c.port);
  EXPECT_EQ(s.Id, c.id);
  EXPECT_EQ(s.Recommend, c.recommend);
  EXPECT_EQ(s.DefaultFlag, c.default_flag);
  EXPECT_EQ(s.Version, c.version);
  EXPECT_EQ(s.PatchUrl, c.patch_url);
  // Freshly loaded records start unmeasured: latency -1, no probe pending and a sent tick of 0.
  EXPECT_EQ(s.Latency.load(), -1);
  EXPECT_FALSE(s.ProbePending.load());
  EXPECT_EQ(s.ProbeSentTick, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerFields,
    ::testing::Values(
        FieldCase{"every key",
                  R"({"name":"\u4e2d","alias":"A","ip":"10.0.0.1","port":7000,"id":101,"recommend":1,"default":0,)"
                  R"("version":3,"patchurl":"http://p.example/\u533a/"})",
                  false, u"\u4e2d", u"A", "10.0.0.1", 7000, 101, 1, 0, 3, "http://p.example/" + kAnsiQu + "/"},
        FieldCase{"utf8 name", "{\"name\":\"\xE4\xB8\xAD\",\"ip\":\"10.0.0.1\"}", false, u"\u4e2d", u"\u4e2d",
                  "10.0.0.1", 0, 0, 0, 0, 0, ""},
        FieldCase{"no keys", "{}", false, u"", u"", "", 0, 0, 0, 0, 0, ""},
        FieldCase{"alias missing takes name", R"({"name":"N"})", false, u"N", u"N", "", 0, 0, 0, 0, 0, ""},
        FieldCase{"alias empty takes name", R"({"name":"N","alias":""})", false, u"N", u"N", "", 0, 0, 0, 0, 0, ""},
        FieldCase{"numbers cut toward zero", R"({"port":7000.9,"id":-3.7,"version":2e1})", false, u"", u"", "", 7000,
                  -3, 0, 0, 20, ""},
        FieldCase{"recommend 2", R"({"recommend":2,"default":1})", true, u"", u"", "", 0, 0, 2, 1, 0, ""},
        FieldCase{"recommend low byte 258", R"({"recommend":258})", true, u"", u"", "", 0, 0, 2, 0, 0, ""},
        FieldCase{"recommend low byte 513", R"({"recommend":513})", false, u"", u"", "", 0, 0, 1, 0, 0, ""},
        FieldCase{"ip host name resolves", R"({"ip":"localhost"})", false, u"", u"", "127.0.0.1", 0, 0, 0, 0, 0, ""},
        FieldCase{"ip host name unresolved", R"({"ip":"zone-7.corvane.invalid"})", false, u"", u"",
                  "zone-7.corvane.invalid", 0, 0, 0, 0, 0, ""},
        FieldCase{"ip short dotted form kept", R"({"ip":"127.1"})", false, u"", u"", "127.1", 0, 0, 0, 0, 0, ""},
        FieldCase{"ip chinese text", R"({"ip":"\u4e2d"})", false, u"", u"", kAnsiZhong, 0, 0, 0, 0, 0, ""}),
    LabelName<FieldCase>);

enum class Raises { kNothing, kInvalidCast };

struct DocumentCase {
  const char* label;
  std::string json;
  Raises raises;
  bool result;
  std::vector<int32_t> zones;
  std::vector<int32_t> recommended;
  std::optional<int32_t> default_id;
};

class ServerListDocument : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(ServerListDocument, FillsTheLists) {
  const DocumentCase& c = GetParam();
  TempFolder dir;
  WriteConfigDat(dir / "config.dat", c.json);
  TServerList config;
  // Stays false when the load throws, so the raising cases expect false.
  bool result = false;
  switch (c.raises) {
    case Raises::kNothing:
      result = config.LoadServerList(dir / "config.dat");
      break;
    case Raises::kInvalidCast:
      EXPECT_THROW(config.LoadServerList(dir / "config.dat"), EInvalidCast);
      break;
  }
  EXPECT_EQ(result, c.result);
  // Ids keeps list order, so the order of records is checked as well as their ids.
  EXPECT_EQ(Ids(config.Zones()), c.zones);
  EXPECT_EQ(Ids(config.Recommended()), c.recommended);
  const TServerInfo* default_server = config.DefaultServer();
  // A null default maps to nullopt so that one optional compares both outcomes.
  EXPECT_EQ(default_server ? std::optional(default_server->Id) : std::nullopt, c.default_id);
}

// In the non-raising cases the result is true exactly when Zones ends non-empty. The key "server"
// matches in any letter case. A repeated key reads the first matching list each time, while keys
// differing in case are read as separate lists. Only recommended records count as default, and the
// later one wins. A type error raises EInvalidCast but keeps the records read before it, default
// included. An unparsable or empty document returns false without raising.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerListDocument,
    ::testing::Values(
        DocumentCase{"zones and recommended in document order",
                     ServerListJson({ServerJson(1), ServerJson(2, "127.0.0.1", 2), ServerJson(3), ServerJson(4)}),
                     Raises::kNothing, true, {1, 3, 4}, {2}, std::nullopt},
        DocumentCase{"key in capitals", R"({"Server":[)" + ServerJson(1) + "]}", Raises::kNothing, true, {1}, {},
                     std::nullopt},
        DocumentCase{"key in upper case", R"({"SERVER":[)" + ServerJson(1) + "]}", Raises::kNothing, true, {1}, {},
                     std::nullopt},
        DocumentCase{"repeated key reads the first list twice",
                     R"({"server":[)" + ServerJson(1) + R"(],"server":[)" + ServerJson(2) + "]}", Raises::kNothing,
                     true, {1, 1}, {}, std::nullopt},
        DocumentCase{"keys differing in case are separate lists",
                     R"({"server":[)" + ServerJson(1) + R"(],"Server":[)" + ServerJson(2) + "]}", Raises::kNothing,
                     true, {1, 2}, {}, std::nullopt},
        DocumentCase{"server not a list is ignored", R"({"server":)" + ServerJson(1) + "}", Raises::kNothing, false,
                     {}, {}, std::nullopt},
        DocumentCase{"unknown keys are ignored", R"({"zones":[)" + ServerJson(1) + R"(],"server":[)" +
                     ServerJson(2) + "]}", Raises::kNothing, true, {2}, {}, std::nullopt},
        DocumentCase{"all recommended gives false",
                     ServerListJson({ServerJson(1, "127.0.0.1", 2), ServerJson(2, "127.0.0.1", 2)}), Raises::kNothing,
                     false, {}, {1, 2}, std::nullopt},
        DocumentCase{"later default wins",
                     ServerListJson({ServerJson(1, "127.0.0.1", 2, 1), ServerJson(2, "127.0.0.1", 2, 1),
                                     ServerJson(3)}),
                     Raises::kNothing, true, {3}, {1, 2}, 2},
        DocumentCase{"default below one is not default",
                     ServerListJson({ServerJson(1, "127.0.0.1", 2, 0), ServerJson(2, "127.0.0.1", 2, -1)}),
                     Raises::kNothing, false, {}, {1, 2}, std::nullopt},
        DocumentCase{"default on a zone is ignored", ServerListJson({ServerJson(1, "127.0.0.1", 1, 1)}),
                     Raises::kNothing, true, {1}, {}, std::nullopt},
        DocumentCase{"port as string ends the load",
                     ServerListJson({ServerJson(1), R"({"id":2,"port":"7000"})", ServerJson(3)}), Raises::kInvalidCast,
                     false, {1}, {}, std::nullopt},
        DocumentCase{"name as number ends the load", ServerListJson({ServerJson(1), R"({"id":2,"name":5})"}),
                     Raises::kInvalidCast, false, {1}, {}, std::nullopt},
        DocumentCase{"element not an object ends the load", ServerListJson({ServerJson(1), "5", ServerJson(3)}),
                     Raises::kInvalidCast, false, {1}, {}, std::nullopt},
        DocumentCase{"records before the failure stay with the default",
                     ServerListJson({ServerJson(1, "127.0.0.1", 2, 1), R"({"recommend":"2"})"}), Raises::kInvalidCast,
                     false, {}, {1}, 1},
        DocumentCase{"root a list", "[" + ServerJson(1) + "]", Raises::kInvalidCast, false, {}, {}, std::nullopt},
        DocumentCase{"empty object", "{}", Raises::kNothing, false, {}, {}, std::nullopt},
        DocumentCase{"document that does not parse", R"({"server":[)", Raises::kNothing, false, {}, {},
                     std::nullopt},
        DocumentCase{"empty document", "", Raises::kNothing, false, {}, {}, std::nullopt}),
    LabelName<DocumentCase>);

struct DnsCase {
  const char* label;
  std::string dns;  // the value of "dns"
  Raises raises;
  uint32_t local_net;
};

class DnsHost : public ::testing::TestWithParam<DnsCase> {};

constexpr uint32_t kEarlierLocalNet = 0x04030201;

TEST_P(DnsHost, SetsLocalNetAddress) {
  const DnsCase& c = GetParam();
  TempFolder dir;
  // This document has no "server" key, so its load returns false, yet it still sets
  // LocalNetAddress; that result is not checked.
  WriteConfigDat(dir / "earlier.dat", R"({"dns":[{"host":"1.2.3.4"}]})");
  WriteConfigDat(dir / "config.dat", R"({"server":[)" + ServerJson(1) + R"(],"dns":)" + c.dns + "}");
  TServerList config;
  config.LoadServerList(dir / "earlier.dat");
  ASSERT_EQ(config.LocalNetAddress(), kEarlierLocalNet);
  switch (c.raises) {
    case Raises::kNothing:
      EXPECT_TRUE(config.LoadServerList(dir / "config.dat"));
      break;
    case Raises::kInvalidCast:
      EXPECT_THROW(config.LoadServerList(dir / "config.dat"), EInvalidCast);
      break;
  }
  EXPECT_EQ(config.LocalNetAddress(), c.local_net);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DnsHost,
    ::testing::Values(DnsCase{"dotted", R"([{"host":"127.0.0.1"}])", Raises::kNothing, 0x0100007F},
                      DnsCase{"host name", R"([{"host":"localhost"}])", Raises::kNothing, 0x0100007F},
                      DnsCase{"high byte set", R"([{"host":"10.1.2.200"}])", Raises::kNothing, 0xC802010A},
                      DnsCase{"only the first element", R"([{"host":"10.0.0.1"},{"host":"10.0.0.2"}])",
                              Raises::kNothing, 0x0100000A},
                      DnsCase{"unresolved", R"([{"host":"lan.corvane.invalid"}])", Raises::kNothing, 0},
                      DnsCase{"no host key", R"([{}])", Raises::kNothing, 0},
                      DnsCase{"empty list keeps the earlier value", "[]", Raises::kNothing, kEarlierLocalNet},
                      DnsCase{"not a list keeps the earlier value", R"({"host":"127.0.0.1"})", Raises::kNothing,
                              kEarlierLocalNet},
                      DnsCase{"first element not an object", R"(["127.0.0.1"])", Raises::kInvalidCast,
                              kEarlierLocalNet},
                      DnsCase{"host as number", R"([{"host":1}])", Raises::kInvalidCast, kEarlierLocalNet}),
    LabelName<DnsCase>);

// A missing file returns false and empties both lists and the default, yet LocalNetAddress keeps
// the value the earlier load set.
TEST(ServerListFile, MissingFileEmptiesTheListsAndKeepsLocalNet) {
  TempFolder dir;
  WriteConfigDat(dir / "config.dat",
                 R"({"server":[)" + ServerJson(1) + "," + ServerJson(2, "127.0.0.1", 2, 1) +
                     R"(],"dns":[{"host":"127.0.0.1"}]})");
  TServerList config;
  ASSERT_TRUE(config.LoadServerList(dir / "config.dat"));
  EXPECT_FALSE(config.LoadServerList(dir / "missing.dat"));
  EXPECT_THAT(config.Zones(), IsEmpty());
  EXPECT_THAT(config.Recommended(), IsEmpty());
  EXPECT_EQ(config.DefaultServer(), nullptr);
  EXPECT_EQ(config.LocalNetAddress(), 0x0100007Fu);
}

TEST(ServerListFile, ReloadReplacesBothLists) {
  TempFolder dir;
  WriteConfigDat(dir / "a.dat", ServerListJson({ServerJson(1), ServerJson(2, "127.0.0.1", 2, 1)}));
  WriteConfigDat(dir / "b.dat", ServerListJson({ServerJson(3), ServerJson(4)}));
  TServerList config;
  ASSERT_TRUE(config.LoadServerList(dir / "a.dat"));
  ASSERT_TRUE(config.LoadServerList(dir / "b.dat"));
  EXPECT_THAT(Ids(config.Zones()), ElementsAre(3, 4));
  EXPECT_THAT(config.Recommended(), IsEmpty());
  // The default from a.dat is gone, since b.dat names none.
  EXPECT_EQ(config.DefaultServer(), nullptr);
}

struct DamageCase {
  const char* label;
  std::string bytes;  // the whole file
};

class DamagedFile : public ::testing::TestWithParam<DamageCase> {};

// Any file that does not inflate raises EDecompressionError, and the lists and default from the
// earlier good load are emptied as well.
TEST_P(DamagedFile, RaisesTheDecompressionErrorWithEmptyLists) {
  TempFolder dir;
  WriteConfigDat(dir / "good.dat", ServerListJson({ServerJson(1), ServerJson(2, "127.0.0.1", 2, 1)}));
  test::WriteFile(dir / "config.dat", GetParam().bytes);
  TServerList config;
  ASSERT_TRUE(config.LoadServerList(dir / "good.dat"));
  EXPECT_THROW(config.LoadServerList(dir / "config.dat"), EDecompressionError);
  EXPECT_THAT(config.Zones(), IsEmpty());
  EXPECT_THAT(config.Recommended(), IsEmpty());
  EXPECT_EQ(config.DefaultServer(), nullptr);
}

// Drops the last five bytes. A zlib stream ends in a four-byte Adler-32 checksum, so this removes
// the checksum and part of the compressed data. The input must hold at least five bytes.
std::string CutShort(std::string bytes) {
  bytes.resize(bytes.size() - 5);
  return bytes;
}

// Plain json and an empty file are not zlib streams. The last case inflates to one byte over
// kMaxConfigDatBytes, so the inflated text is capped as well as the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFile,
    ::testing::Values(DamageCase{"plain json", ServerListJson({ServerJson(1)})},
                      DamageCase{"empty file", ""},
                      DamageCase{"cut short", CutShort(DeflateZlibStream(ServerListJson({ServerJson(1)})))},
                      DamageCase{"inflates beyond the limit", DeflateZlibStream(std::string(kMaxConfigDatBytes + 1, ' '))}),
    LabelName<DamageCase>);

// These bytes would otherwise fail to inflate, so raising EConfigFileError shows the file size is
// checked before any inflating.
TEST(ServerListFile, FileOverTheLimitIsNotRead) {
  TempFolder dir;
  test::WriteFile(dir / "config.dat", std::string(kMaxConfigDatBytes + 1, 'x'));
  TServerList config;
  EXPECT_THROW(config.LoadServerList(dir / "config.dat"), EConfigFileError);
  EXPECT_THAT(config.Zones(), IsEmpty());
}

// A list of that many servers just fills the limit once inflated.
TEST(ServerListFile, DocumentOfExactlyTheLimitLoads) {
  TempFolder dir;
  std::string json = ServerListJson({ServerJson(1)});
  // Padded with spaces after the closing brace to exactly kMaxConfigDatBytes, so the limit is
  // inclusive and trailing whitespace parses.
  json.resize(kMaxConfigDatBytes, ' ');
  WriteConfigDat(dir / "config.dat", json);
  TServerList config;
  EXPECT_TRUE(config.LoadServerList(dir / "config.dat"));
  EXPECT_THAT(Ids(config.Zones()), ElementsAre(1));
}

struct FindCase {
  const char* label;
  std::vector<std::string> servers;
  int32_t id;
  std::optional<std::string> found_in;  // "zone" or "recommended"; nothing when none is found
  int32_t found_id;
};

class FindServerCases : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindServerCases, ReturnsTheRecord) {
  const FindCase& c = GetParam();
  TempFolder dir;
  WriteConfigDat(dir / "config.dat", ServerListJson(c.servers));
  TServerList config;
  config.LoadServerList(dir / "config.dat");
  const TServerInfo* found = config.FindServer(c.id);
  if (!c.found_in) {
    EXPECT_EQ(found, nullptr);
    return;
  }
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Id, c.found_id);
  // Recommend 2 marks a record that came from the recommended list, given how records are split.
  EXPECT_EQ(found->Recommend == 2 ? "recommended" : "zone", *c.found_in);
}

// FindServer looks in Zones before Recommended. An unknown id falls back to the default, then to
// the first recommended record, then to the first zone, and gives null only when nothing is
// loaded. Id 0 is matched like any other id.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindServerCases,
    ::testing::Values(
        FindCase{"id in both lists gives the zone",
                 {ServerJson(7, "127.0.0.1", 2), ServerJson(7, "127.0.0.1", 1)}, 7, "zone", 7},
        FindCase{"id only recommended", {ServerJson(7, "127.0.0.1", 2), ServerJson(8)}, 7, "recommended", 7},
        FindCase{"unknown id gives the default",
                 {ServerJson(1, "127.0.0.1", 2), ServerJson(2, "127.0.0.1", 2, 1), ServerJson(3)}, 9, "recommended", 2},
        FindCase{"unknown id without default gives first recommended",
                 {ServerJson(3), ServerJson(1, "127.0.0.1", 2), ServerJson(2, "127.0.0.1", 2)}, 9, "recommended", 1},
        FindCase{"unknown id without recommended gives first zone", {ServerJson(3), ServerJson(4)}, 9, "zone", 3},
        FindCase{"id zero is an id", {ServerJson(3), ServerJson(0)}, 0, "zone", 0},
        FindCase{"nothing loaded", {}, 1, std::nullopt, 0}),
    LabelName<FindCase>);

// Within a list, the first record with the id wins.
TEST(FindServer, FirstOfRepeatedIdsInAList) {
  TempFolder dir;
  WriteConfigDat(dir / "config.dat",
                 R"({"server":[{"id":5,"name":"first"},{"id":5,"name":"second"}]})");
  TServerList config;
  config.LoadServerList(dir / "config.dat");
  ASSERT_NE(config.FindServer(5), nullptr);
  EXPECT_EQ(config.FindServer(5)->Name, u"first");
}

TEST(ServerInfoCopy, TakesTheMeasuredValues) {
  TServerInfo original;
  original.Name = u"N";
  original.Ip = "10.0.0.1";
  original.Latency = 35;
  original.ProbePending = true;
  original.ProbeSentTick = 12345;
  // The copy carries the name, address and measured state, and changing the original afterwards
  // leaves the copy's latency at 35.
  const TServerInfo copy = original;
  original.Latency = 99;
  EXPECT_EQ(copy.Name, u"N");
  EXPECT_EQ(copy.Ip, "10.0.0.1");
  EXPECT_EQ(copy.Latency.load(), 35);
  EXPECT_TRUE(copy.ProbePending.load());
  EXPECT_EQ(copy.ProbeSentTick, 12345u);
}

}  // namespace
}  // namespace corvane
