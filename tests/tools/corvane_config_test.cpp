/*
 * Runs the tool's config subcommand as its own process in a fresh temporary folder. "pack" stores
 * a JSON server list as a zlib stream in config.dat, and "show" decodes such a file and prints one
 * tab-separated line per server, then a default line and a localnet line. The tests compare stdout
 * in full, look for a phrase in stderr, and check exit codes: 0 on success, 1 when a file cannot
 * be read or decoded, 2 for bad arguments. The parameterised suites name each case by its label
 * through LabelName.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "config/server_config.h"
#include "base/zlib_stream.h"
#include "net/probe/case_name.h"
#include "platform/fs.h"
#include "support/temp_folder.h"
#include "tools/run_tool.h"

namespace corvane {
namespace {

using test::ReadFile;
using test::RunTool;
using test::TempFolder;
using test::ToolRun;
using test::WriteFile;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const std::string kChineseServers = R"({"server":[)"
                                    R"({"name":"电信一区","alias":"","ip":"localhost","port":7000,"id":11,)"
                                    R"("recommend":2,"default":1,"version":3,"patchurl":"http://patch.example/电信/"},)"
                                    R"({"name":"\u7f51\u901a\u4e8c\u533a","alias":"网通2","ip":"zone2.corvane.invalid",)"
                                    R"("port":7001,"id":12,"recommend":1,"version":4},)"
                                    R"({"name":"Tab\there","ip":"10.0.0.3","id":13}],)"
                                    R"("dns":[{"host":"10.1.2.200"}]})";

TEST(CorvaneConfig, PackedChineseListShowsAsTheLauncherReadsIt) {
  TempFolder dir;
  WriteFile(dir / "servers.json", kChineseServers);
  const ToolRun pack = RunTool({"config", "pack", dir / "servers.json", dir / "config.dat"}, dir.Path());
  ASSERT_EQ(pack.exit_code, 0) << pack.err;
  EXPECT_EQ(InflateZlibStream(ReadFile(dir / "config.dat"), kMaxConfigDatBytes), kChineseServers);

  const ToolRun show = RunTool({"config", "show", dir / "config.dat"}, dir.Path());
  EXPECT_EQ(show.exit_code, 0) << show.err;
  EXPECT_THAT(show.err, IsEmpty());
  // 10.1.2.200 is 0xC802010A, negative as a signed 32-bit number.
  EXPECT_EQ(show.out,
            "recommended\tname=电信一区\talias=电信一区\tip=127.0.0.1\tport=7000\tid=11\trecommend=2\tdefault=1"
            "\tversion=3\tpatchurl=http://patch.example/电信/\n"
            "zone\tname=网通二区\talias=网通2\tip=zone2.corvane.invalid\tport=7001\tid=12\trecommend=1\tdefault=0"
            "\tversion=4\tpatchurl=\n"
            "zone\tname=Tab\\x09here\talias=Tab\\x09here\tip=10.0.0.3\tport=0\tid=13\trecommend=0\tdefault=0"
            "\tversion=0\tpatchurl=\n"
            "default\tid=11\n"
            "localnet\t-939392758\t10.1.2.200\n");
}

// With no "default" key, show prints "default\tnone"; with no dns entry, localnet is 0 and
// 0.0.0.0.
TEST(CorvaneConfig, ShowsAListWithoutDefaultOrDns) {
  TempFolder dir;
  WriteFile(dir / "config.dat", DeflateZlibStream(R"({"server":[{"name":"A","ip":"10.0.0.1","id":1}]})"));
  const ToolRun show = RunTool({"config", "show", dir / "config.dat"}, dir.Path());
  EXPECT_EQ(show.exit_code, 0) << show.err;
  EXPECT_EQ(show.out,
            "zone\tname=A\talias=A\tip=10.0.0.1\tport=0\tid=1\trecommend=0\tdefault=0\tversion=0\tpatchurl=\n"
            "default\tnone\n"
            "localnet\t0\t0.0.0.0\n");
}

// One show failure: the bytes written as config.dat, a phrase stderr must contain, and the exact
// stdout expected.
struct ShowFailure {
  const char* label;
  std::optional<std::string> file;  // config.dat's bytes; nothing: no file
  std::string message;
  std::string out;
};

class CorvaneConfigShowFailure : public ::testing::TestWithParam<ShowFailure> {};

// Exit 1 is expected even when records were printed before the failure, so stdout is compared
// whole, not just checked for being empty.
TEST_P(CorvaneConfigShowFailure, SaysWhyAndFails) {
  TempFolder dir;
  if (GetParam().file) WriteFile(dir / "config.dat", *GetParam().file);
  const ToolRun show = RunTool({"config", "show", dir / "config.dat"}, dir.Path());
  EXPECT_EQ(show.exit_code, kExitFailed);
  EXPECT_THAT(show.err, HasSubstr(GetParam().message));
  EXPECT_EQ(show.out, GetParam().out);
}

// The two trailing lines show prints whenever the file could be read but its list failed to load:
// no default server and no local network.
const std::string kNothingLoaded = "default\tnone\nlocalnet\t0\t0.0.0.0\n";

// A missing file prints nothing at all. The other cases still print the trailer. A wrongly typed
// port in the second record keeps the first record. A list with only recommended servers, and
// inflated text that is not JSON, both report "no zone". The "cut short" case keeps only the first
// 6 bytes of a valid stream.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorvaneConfigShowFailure,
    ::testing::Values(
        ShowFailure{"missing file", std::nullopt, "no such file", ""},
        ShowFailure{"not zlib", std::string(R"({"server":[]})"), "zlib", kNothingLoaded},
        ShowFailure{"cut short", DeflateZlibStream(R"({"server":[]})").substr(0, 6), "zlib stream cut short",
                    kNothingLoaded},
        ShowFailure{"invalid cast keeps earlier records",
                    DeflateZlibStream(R"({"server":[{"name":"A","ip":"10.0.0.1","id":1},{"id":2,"port":"7000"}]})"),
                    "invalid cast",
                    "zone\tname=A\talias=A\tip=10.0.0.1\tport=0\tid=1\trecommend=0\tdefault=0\tversion=0\tpatchurl=\n" +
                        kNothingLoaded},
        ShowFailure{"only recommended servers",
                    DeflateZlibStream(R"({"server":[{"name":"R","ip":"10.0.0.1","id":1,"recommend":2}]})"), "no zone",
                    "recommended\tname=R\talias=R\tip=10.0.0.1\tport=0\tid=1\trecommend=2\tdefault=0\tversion=0"
                    "\tpatchurl=\n" +
                        kNothingLoaded},
        ShowFailure{"not json", DeflateZlibStream("server list"), "no zone", kNothingLoaded}),
    LabelName<ShowFailure>);

// One pack failure: the content written as servers.json, or no file at all, and a phrase stderr
// must contain.
struct PackFailure {
  const char* label;
  std::optional<std::string> servers;  // nothing: no file
  std::string message;
};

class CorvaneConfigPackFailure : public ::testing::TestWithParam<PackFailure> {};

// Whatever the failure, pack must leave no config.dat behind, not even an empty one.
TEST_P(CorvaneConfigPackFailure, WritesNothing) {
  TempFolder dir;
  if (GetParam().servers) WriteFile(dir / "servers.json", *GetParam().servers);
  const ToolRun pack = RunTool({"config", "pack", dir / "servers.json", dir / "config.dat"}, dir.Path());
  EXPECT_EQ(pack.exit_code, kExitFailed);
  EXPECT_THAT(pack.err, HasSubstr(GetParam().message));
  EXPECT_FALSE(FileExists(dir / "config.dat"));
}

// The last case puts bytes that are not valid UTF-8 into a name, and pack must refuse them.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorvaneConfigPackFailure,
    ::testing::Values(PackFailure{"missing list", std::nullopt, "cannot read"},
                      PackFailure{"not json", std::string("server=1"), "not a JSON document"},
                      PackFailure{"json list", std::string("[]"), "not a JSON object"},
                      PackFailure{"gbk text", std::string("{\"server\":[{\"name\":\"\xB5\xE7\xD0\xC5\"}]}"), "UTF-8"}),
    LabelName<PackFailure>);

struct UsageCase {
  const char* label;
  std::vector<std::string> arguments;
};

class CorvaneConfigUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CorvaneConfigUsage, PrintsUsage) {
  TempFolder dir;
  const ToolRun run = RunTool(GetParam().arguments, dir.Path());
  EXPECT_EQ(run.exit_code, kExitUsage);
  EXPECT_THAT(run.err, HasSubstr("usage: corvane config"));
}

// None of the files named here exists, so exit 2 rather than 1 shows that the arguments are
// checked before any file is opened.
INSTANTIATE_TEST_SUITE_P(Cases, CorvaneConfigUsage,
                         ::testing::Values(UsageCase{"no subcommand", {"config"}},
                                           UsageCase{"pack without target", {"config", "pack", "a.json"}},
                                           UsageCase{"show with two files", {"config", "show", "a", "b"}},
                                           UsageCase{"unknown subcommand", {"config", "list", "a"}}),
                         LabelName<UsageCase>);

}  // namespace
}  // namespace corvane
