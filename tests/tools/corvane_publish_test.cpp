/*
 * Runs the tool's publish command as a separate process on a small game folder and checks the tree
 * it writes. WriteGame builds the same game each time: a nested non-ASCII folder holding one
 * 6000-byte file, a tiny executable and an empty file. TreeOf reads a finished tree back as
 * relative path to content, so two trees can be compared whole. The tests compare the tool's tree
 * with one written directly by PublishTree, read it with jq and unzip on non-Windows hosts, and
 * check that a refused tree, an unwritable path and bad command lines exit with the right code.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "json/json_parser.h"
#include "support/required_peer.h"
#include "support/temp_folder.h"
#include "tools/run_tool.h"
#include "tools/u8_path.h"
#include "manifest/manifest_check.h"
#include "manifest/manifest_entry.h"
#include "publish/publish_tree.h"

namespace corvane {
namespace {

using test::ReadFile;
using test::RunTool;
using test::TempFolder;
using test::ToolRun;
using test::U8Path;
using test::WriteFile;
using ::testing::HasSubstr;

// Exit codes the tool must give: 1 when the work fails, 2 when the command line is wrong.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void WriteGame(const std::string& folder) {
  std::filesystem::create_directories(U8Path(folder + "/资料/sub"));
  // At 6000 bytes this is the only file large enough to get its own archive, both with the default
  // threshold and with --zip-min 1000.
  WriteFile(folder + "/资料/sub/说明.txt", std::string(6000, 'z'));
  WriteFile(folder + "/game.exe", "MZ tiny");
  WriteFile(folder + "/empty", "");
}

// Only regular files are kept, so empty folders do not count; keys are relative paths as UTF-8
// with the platform's separator.
std::map<std::string, std::string> TreeOf(const std::string& folder) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(U8Path(folder))) {
    if (entry.is_regular_file()) {
      tree[test::U8Text(entry.path().lexically_relative(U8Path(folder)))] = ReadFile(test::U8Text(entry.path()));
    }
  }
  return tree;
}

TEST(CorvanePublish, WritesTheSameTreeAsThePublisherAndTheLauncherAcceptsItsManifest) {
  TempFolder dir;
  WriteGame(dir / "game");
  // --package adds the full package; --zip-min 1000 means only the 6000-byte file is archived.
  const ToolRun run = RunTool({"publish", dir / "game", dir / "out", "--package", "--zip-min", "1000"}, dir.Path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("published 3 files (archives: 1)"));
  EXPECT_THAT(run.out, HasSubstr("full package: complete/package.zip"));

  // The launcher's own manifest check must accept the manifest the tool wrote.
  const std::unique_ptr<TJsonBase> manifest = TJson::ParseDocument(ReadFile(dir / "out/update.json"));
  EXPECT_EQ(CheckManifest(manifest.get()).verdict, ManifestVerdict::kValid);
  // The same options as the command line above, so the library call should write a byte-identical
  // tree.
  PublishOptions options;
  options.package = true;
  options.zip_min_bytes = 1000;
  ASSERT_TRUE(PublishTree(dir / "game", dir / "library", options).ok());
  const std::map<std::string, std::string> published = TreeOf(dir / "out");
  // Pinning the count means a missing or stray file fails even when both trees agree with each
  // other.
  EXPECT_EQ(published.size(), 6u);
  // Map equality compares every path and every byte of content.
  EXPECT_TRUE(published == TreeOf(dir / "library"));
}

#ifndef _WIN32
// What a shell command prints, or nothing when it fails.
std::optional<std::string> ShellOutput(const std::string& command) {
  // popen runs the command through the shell, so quoting in the command strings below matters.
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[4096];
  // Reads in 4096-byte chunks until fread returns 0 at end of output or on error.
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  // A nonzero exit status yields nullopt, so a failing peer never equals an expected string.
  if (::pclose(pipe) != 0) return std::nullopt;
  return out;
}

#endif

TEST(CorvanePublish, OtherJsonAndZipToolsReadTheTree) {
#ifdef _WIN32
  GTEST_SKIP() << "jq and unzip, the peers that read the tree, are Linux programs";
#else
  CORVANE_REQUIRE_PEER(test::ProgramOnPath("jq") && test::ProgramOnPath("unzip"),
                       "jq and unzip are needed (scripts/install-deps)");
  TempFolder dir;
  WriteGame(dir / "game");
  ASSERT_EQ(RunTool({"publish", dir / "game", dir / "out", "--package"}, dir.Path()).exit_code, 0);
  const std::string out = dir / "out/";
  // The manifest spells paths with backslashes even on Linux, and lists the entries in byte order
  // of their names.
  EXPECT_EQ(ShellOutput("jq -r '.[].File' " + out + "update.json"), "empty\ngame.exe\n资料\\sub\\说明.txt\n");
  EXPECT_EQ(ShellOutput("jq -r .File " + out + "complete/release.json"), "package.zip\n");
  // The per-file archive holds its entry under the bare file name, without the folders above it.
  EXPECT_EQ(ShellOutput("unzip -p '" + out + "资料/sub/说明.txt.zip' 说明.txt"), std::string(6000, 'z'));
  // The full package uses forward slashes, unlike the manifest.
  EXPECT_EQ(ShellOutput("unzip -Z1 " + out + "complete/package.zip"), "empty\ngame.exe\n资料/sub/说明.txt\n");
  // Only the exit status counts here: the listing is discarded, and has_value is true only when
  // unzip's test passes.
  EXPECT_TRUE(ShellOutput("unzip -tq " + out + "complete/package.zip >/dev/null").has_value());
#endif
}

TEST(CorvanePublish, RefusedTreeFailsWithTheReasonAndWritesNoManifest) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows makes no file named CON.txt (the name of its console device)";
#endif
  TempFolder dir;
  WriteGame(dir / "game");
  // A name Windows reserves for a device; the tool must refuse it even on a host that can create
  // it.
  WriteFile(dir / "game/CON.txt", "device");
  const ToolRun run = RunTool({"publish", dir / "game", dir / "out"}, dir.Path());
  EXPECT_EQ(run.exit_code, kExitFailed);
  EXPECT_THAT(run.err, HasSubstr("CON.txt: is not a name the launcher installs"));
  // The refusal comes before the manifest is written, so no half-published tree looks valid.
  EXPECT_FALSE(std::filesystem::exists(dir / "out/update.json"));
}

TEST(CorvanePublish, PathThatCodePage936CannotWriteFails) {
  TempFolder dir;
  WriteGame(dir / "game");
  // The output folder's name ends in bytes that the tool reports code page 936 cannot write.
  const ToolRun run = RunTool({"publish", dir / "game", dir / "out\xF0\x9F\x98\x80"}, dir.Path());
  EXPECT_EQ(run.exit_code, kExitFailed);
  EXPECT_THAT(run.err, HasSubstr("code page 936 cannot write this path"));
}

TEST(CorvanePublish, BadUsageExitsWithTwo) {
  TempFolder dir;
  // In order: no paths, one path, three paths, --zip-min with no value, a value with a suffix, a
  // negative value, and a misspelt option.
  const std::vector<std::vector<std::string>> usages = {
      {"publish"},
      {"publish", "only-source"},
      {"publish", "a", "b", "c"},
      {"publish", "a", "b", "--zip-min"},
      {"publish", "a", "b", "--zip-min", "4k"},
      {"publish", "a", "b", "--zip-min", "-1"},
      {"publish", "a", "b", "--packages"},
  };
  for (const std::vector<std::string>& usage : usages) {
    const ToolRun run = RunTool(usage, dir.Path());
    // usage.back() names the failing case in the message.
    EXPECT_EQ(run.exit_code, kExitUsage) << usage.back();
    EXPECT_THAT(run.err, HasSubstr("usage: corvane publish SOURCE OUT")) << usage.back();
  }
}

}  // namespace
}  // namespace corvane
