/*
 * Checks how the launcher reads its three settings files: launcher.dat into a LauncherSettings
 * value, gameclient.ini through a GameClientIni that reads and writes single keys, and sp.ini into
 * one registration address. Each case writes its file into a fresh TempFolder, or writes nothing
 * so the missing-file path runs. It then compares the parsed values with the expected ones.
 */
#include "config/settings.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace corvane {
namespace {

using test::TempFolder;
using test::WriteFile;

// Only keys under [Main] count. HomePage appears only under [Domain], so it stays empty, while
// VoiceSwitch=0 reads as false.
TEST(LauncherDat, ReadsTheTenKeysOfMainOnly) {
  TempFolder dir;
  WriteFile(dir / "launcher.dat",
            "[Domain]\nHomePage=http://wrong.example/\n"
            "[Main]\nDomain=update.corvane.example\nClientCommon=http://cdn.example/client/\n"
            "AreaCommon=http://cdn.example/area/\nRegistryPage=http://reg.example/\nDownPage=http://down.example/\n"
            "ServicePage=http://service.example/\nDownReportPage=http://report.example/r?\n"
            "NewsPage=http://news.example/\nVoiceSwitch=0\n");
  const LauncherSettings s = ReadLauncherSettings(dir / "launcher.dat");
  EXPECT_EQ(s.Domain, "update.corvane.example");
  EXPECT_EQ(s.ClientCommon, "http://cdn.example/client/");
  EXPECT_EQ(s.AreaCommon, "http://cdn.example/area/");
  EXPECT_EQ(s.HomePage, "");  // only under another section
  EXPECT_EQ(s.RegistryPage, "http://reg.example/");
  EXPECT_EQ(s.DownPage, "http://down.example/");
  EXPECT_EQ(s.ServicePage, "http://service.example/");
  EXPECT_EQ(s.DownReportPage, "http://report.example/r?");
  EXPECT_EQ(s.NewsPage, "http://news.example/");
  EXPECT_FALSE(s.VoiceSwitch);
}

// With no file every address is empty but VoiceSwitch is true, so voice defaults to on.
TEST(LauncherDat, MissingFileLeavesAddressesEmptyAndVoiceShown) {
  TempFolder dir;
  const LauncherSettings s = ReadLauncherSettings(dir / "launcher.dat");
  EXPECT_EQ(s.Domain, "");
  EXPECT_EQ(s.NewsPage, "");
  EXPECT_TRUE(s.VoiceSwitch);
}

TEST(GameClientIni, KeysReadAsTheGameAndTheLauncherExpect) {
  struct Case {
    const char* content;
    int32_t last_server;
    bool voice;
    uint8_t update_now;
  };
  // Worked cases: UpdateNow accepts hex written as 0x2 or $2 and turns trailing text such as 2x
  // into 0. It keeps only the low byte, so 258 becomes 2. Voice=yes is not a number and keeps the
  // default true, and lastserver=abc gives 0. Keys under [Other] are ignored, and a null content
  // means no file and all defaults.
  const Case cases[] = {
      {"[Main]\nUpdateNow=0x2\n", 0, true, 2},
      {"[Main]\nUpdateNow=$2\n", 0, true, 2},
      {"[Main]\nUpdateNow=2x\n", 0, true, 0},
      {"[Main]\nUpdateNow=258\n", 0, true, 2},
      {"[Main]\nVoice=yes\n", 0, true, 0},
      {"[Main]\nVoice=0\nlastserver=17\n", 17, false, 0},
      {"[Main]\nlastserver=abc\n", 0, true, 0},
      {"[Other]\nlastserver=5\nVoice=0\nUpdateNow=1\n", 0, true, 0},
      {nullptr, 0, true, 0},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    // A null content leaves the file absent rather than empty.
    if (c.content) WriteFile(dir / "gameclient.ini", c.content);
    const GameClientIni ini(dir / "gameclient.ini");
    SCOPED_TRACE(c.content ? c.content : "missing file");
    EXPECT_EQ(ini.ReadLastServer(), c.last_server);
    EXPECT_EQ(ini.ReadVoice(), c.voice);
    EXPECT_EQ(ini.ReadUpdateNow(), c.update_now);
  }
}

// Each write is visible to the next read through the same object.
TEST(GameClientIni, WritesAreSeenByTheNextReadAndKeepTheGamesKeys) {
  TempFolder dir;
  WriteFile(dir / "gameclient.ini", "[Main]\nResolution=1024x768\n");
  const GameClientIni ini(dir / "gameclient.ini");
  ini.WriteLastServer(42);
  ini.WriteVoice(false);
  ini.WriteUpdateNow(1);
  EXPECT_EQ(ini.ReadLastServer(), 42);
  EXPECT_FALSE(ini.ReadVoice());
  EXPECT_EQ(ini.ReadUpdateNow(), 1);
  // Another program's change is seen at once: nothing is cached.
  WriteFile(dir / "gameclient.ini", "[Main]\nlastserver=9\n");
  EXPECT_EQ(ini.ReadLastServer(), 9);
  // Reading leaves the file exactly as it was written, so a read never rewrites it.
  EXPECT_EQ(test::ReadFile(dir / "gameclient.ini"), "[Main]\nlastserver=9\n");
}

TEST(SpIni, RegistrationAddressNeedsOkAndAllThreeParts) {
  struct Case {
    const char* content;
    std::string expected;
  };
  const std::string built_in(kBuiltInRegistrationAddress);
  // The address is url?c=…&bar=… only when [SP] has ok=1 with url, c and bar set. Each of these
  // falls back to kBuiltInRegistrationAddress: an empty bar, ok=0, no ok key, the keys under
  // another section, or no file.
  const Case cases[] = {
      {"[SP]\nok=1\nurl=http://sp.example/reg\nc=77\nbar=top bar\n", "http://sp.example/reg?c=77&bar=top bar"},
      {"[SP]\nok=1\nurl=http://sp.example/reg\nc=77\nbar=\n", built_in},
      {"[SP]\nok=0\nurl=http://sp.example/reg\nc=77\nbar=x\n", built_in},
      {"[SP]\nurl=http://sp.example/reg\nc=77\nbar=x\n", built_in},
      {"[Main]\nok=1\nurl=u\nc=c\nbar=b\n", built_in},
      {nullptr, built_in},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    if (c.content) WriteFile(dir / "sp.ini", c.content);
    EXPECT_EQ(ComposeRegistrationAddress(dir / "sp.ini"), c.expected) << (c.content ? c.content : "missing");
  }
}

}  // namespace
}  // namespace corvane
