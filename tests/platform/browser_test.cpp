/*
 * Checks that OpenInBrowser hands the address to whichever xdg-open comes first on PATH, as
 * exactly one argument, and that it reports a reason when there is none. ScopedPath narrows PATH
 * to a temporary folder that holds a recording shell script. Because the opener runs detached,
 * WaitForCalls polls the script's log until the expected number of lines appears.
 */
#include "platform/browser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>
#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace corvane {
namespace {

using test::ReadFile;
using test::TempFolder;

// PATH holds only folder while alive.
class ScopedPath {
public:
  // When PATH was unset, old_ holds "", and the destructor then sets PATH to empty rather than
  // unsetting it.
  explicit ScopedPath(const std::string& folder) : old_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    ::setenv("PATH", folder.c_str(), 1);
  }
  ~ScopedPath() { ::setenv("PATH", old_.c_str(), 1); }

private:
  std::string old_;
};

// An xdg-open that appends its argument count and arguments to calls.txt beside it.
void WriteRecordingOpener(const TempFolder& dir) {
  const std::string opener = dir / "xdg-open";
  // Each call logs "$#|$*", so a line starting "1|" proves the address arrived as a single
  // argument. The second address carries a space, ";", "$(...)" and quotes, which would raise that
  // count if a shell split it.
  test::WriteFile(opener, "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$*\" >> '" + (dir / "calls.txt") + "'\n");
  // Without the execute bits the opener could not be started from PATH.
  ASSERT_EQ(::chmod(opener.c_str(), 0755), 0);
}

std::string CallsSoFar(const TempFolder& dir) {
  // calls.txt appears only once the first opener has run, so a missing file counts as no lines
  // rather than being read.
  return ::access((dir / "calls.txt").c_str(), F_OK) == 0 ? ReadFile(dir / "calls.txt") : std::string();
}

// The opener runs detached: its lines come when they come.
std::string WaitForCalls(const TempFolder& dir, size_t lines) {
  // 2000 rounds of 5 ms give up after about ten seconds and return whatever is there, so the
  // EXPECT_EQ below reports any shortfall.
  for (int i = 0; i < 2000; ++i) {
    const std::string calls = CallsSoFar(dir);
    if (static_cast<size_t>(std::count(calls.begin(), calls.end(), '\n')) >= lines) return calls;
    ::usleep(5000);
  }
  return CallsSoFar(dir);
}

TEST(OpenInBrowser, HandsTheAddressToTheOpenerAsOneArgument) {
  TempFolder dir;
  WriteRecordingOpener(dir);
  const ScopedPath path(dir.Path());
  const std::string addresses[] = {"https://example.test/a?id=3&crc=x#top", "http://e.test/a b;c$(d)'\"",
                                   "http://e.test/\xD6\xD0"};
  for (const std::string& address : addresses) {
    std::string error;
    EXPECT_TRUE(OpenInBrowser(address, &error)) << error;
  }
  // The openers run side by side: their lines come in any order.
  std::vector<std::string> calls;
  std::istringstream lines(WaitForCalls(dir, 3));
  for (std::string line; std::getline(lines, line);) calls.push_back(line);
  std::sort(calls.begin(), calls.end());
  // The third address goes in as code page 936 bytes and is expected as UTF-8 bytes, so
  // OpenInBrowser converts it before handing it over. The list is in sorted order to match the
  // sorted calls.
  const std::vector<std::string> expected = {"1|http://e.test/a b;c$(d)'\"", "1|http://e.test/\xE4\xB8\xAD",
                                             "1|https://example.test/a?id=3&crc=x#top"};
  EXPECT_EQ(calls, expected);
}

TEST(OpenInBrowser, FailsWithAReasonWithoutAnOpener) {
  TempFolder dir;
  const ScopedPath path(dir.Path());
  std::string error;
  EXPECT_FALSE(OpenInBrowser("https://example.test/", &error));
  // The reason is the opener's name, then the system's message for a missing file.
  EXPECT_EQ(error, "xdg-open: No such file or directory");
}

}  // namespace
}  // namespace corvane
