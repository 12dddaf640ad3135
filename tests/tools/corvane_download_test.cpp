/*
 * Runs the tool's download subcommand against an HttpTestServer that serves random content by
 * ranges. Serve builds the handler: it answers /busy.bin with 503, and it stalls ranged requests
 * that start at or past a given offset. The tests check that stdout names the finished file, that
 * progress on a non-terminal is plain lines, and that failures print a reason. They also check
 * that an interrupted run leaves a .!dl resume file and that a second run fetches only what is
 * still missing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs.h"
#include "platform/ini_profile.h"
#include "support/http_test_responses.h"
#include "support/http_test_server.h"
#include "support/stalling_range_server.h"
#include "support/temp_folder.h"
#include "support/test_content.h"
#include "tools/run_tool.h"

namespace corvane {
namespace {

using test::HttpTestRequest;
using test::HttpTestResponse;
using test::BackgroundTool;
using test::HttpTestServer;
using test::IsProbe;
using test::ReadFile;
using test::RunTool;
using test::TempFolder;
using test::ToolRun;
using ::testing::HasSubstr;

// The handler keeps a reference to content, so content must outlive every request the server
// answers. Requests that IsProbe accepts are exempt from both the 503 and the stall. A stalled
// response pauses for 60000 ms after 1500000 body bytes.
HttpTestServer::Handler Serve(const std::string& content, int64_t stall_from = -1) {
  return [&content, stall_from](const HttpTestRequest& request) {
    HttpTestResponse response = test::ContentResponse(content, request);
    if (request.target == "/busy.bin" && !IsProbe(request)) response = test::TextResponse("", 503, "Service Unavailable");
    if (stall_from >= 0 && !IsProbe(request) && request.Range() && request.Range()->first >= stall_from) {
      response.pause_at_body_byte = 1500000;
      response.pause_ms = 60000;
    }
    return response;
  };
}

TEST(CorvaneDownload, DownloadsTheFileAndNamesItOnStandardOutput) {
  // 3 MiB plus 5 bytes, so the size is not a whole number of MiB and the last part is short.
  const std::string content = test::RandomBytes(3 * 1048576 + 5);
  HttpTestServer server(Serve(content));
  struct Case {
    const char* label;
    std::vector<std::string> options;
  };
  // A .invalid host never resolves, so this case can only connect through --address. The address
  // is given twice to check that a repeat is accepted.
  const std::string host_url = "http://update.invalid:" + std::to_string(server.Port()) + "/data/a.pak";
  const std::vector<Case> cases = {
      {"defaults", {server.Url("/data/a.pak")}},
      {"one connection and the size", {server.Url("/data/a.pak"), "--connections", "1", "--expected-size", std::to_string(content.size())}},
      {"address", {host_url, "--address", "127.0.0.1", "--address", "127.0.0.1"}},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case, so a file left by one case cannot satisfy the next.
    const TempFolder dir;
    std::vector<std::string> arguments = {"download"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    // The target is a folder. The file inside takes its name from the URL path, and stdout gives
    // its full path with the native separator.
    arguments.push_back(dir / "got");
    const ToolRun run = RunTool(arguments, dir.Path());
    EXPECT_EQ(run.exit_code, 0) << c.label << ": " << run.err;
    EXPECT_EQ(run.out, dir / "got" + kPathSeparator + "a.pak\n") << c.label;
    EXPECT_TRUE(ReadFile(dir / "got/a.pak") == content) << c.label;
    // Not a terminal: plain lines, the last one complete.
    EXPECT_THAT(run.err, HasSubstr("100.0%")) << c.label;
    // With no carriage return, progress is not redrawn in place when stderr is not a terminal.
    EXPECT_EQ(run.err.find('\r'), std::string::npos) << c.label;
  }
}

TEST(CorvaneDownload, ExplainsAFailure) {
  const std::string content = test::RandomBytes(600000);
  HttpTestServer server(Serve(content));
  struct Case {
    const char* label;
    std::vector<std::string> arguments;
    int exit_code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"server error", {"download", server.Url("/busy.bin")}, 1, " 503 Service Unavailable /busy.bin"},
      {"no URL", {"download"}, 2, "usage: corvane download URL"},
      {"not http", {"download", "https://127.0.0.1/a.bin"}, 2, "not an http:// URL"},
      {"no connections", {"download", server.Url("/a.bin"), "--connections", "0"}, 2, "--connections takes"},
      {"size not a number", {"download", server.Url("/a.bin"), "--expected-size", "big"}, 2, "--expected-size takes"},
  };
  for (const Case& c : cases) {
    const TempFolder dir;
    std::vector<std::string> arguments = c.arguments;
    // The folder goes right after the URL as the target. The bare "download" case gets none, so it
    // still shows the usage error.
    if (arguments.size() > 1) arguments.insert(arguments.begin() + 2, dir.Path());
    const ToolRun run = RunTool(arguments, dir.Path());
    EXPECT_EQ(run.exit_code, c.exit_code) << c.label;
    EXPECT_THAT(run.err, HasSubstr(c.message)) << c.label;
    // Nothing appears on stdout for any failure, since stdout only names a finished file.
    EXPECT_EQ(run.out, "") << c.label;
  }
}

TEST(CorvaneDownload, AnInterruptedDownloadResumesWithWhatIsMissing) {
  // With 8 MiB and stall_from at 4 MiB, the ranges in the upper half pause, so the first run can
  // finish only the lower half.
  const int64_t size = 8 * 1048576;
  const std::string content = test::RandomBytes(static_cast<size_t>(size));
  HttpTestServer server(Serve(content, size / 2));
  const TempFolder dir;
  {
    BackgroundTool tool({"download", server.Url("/a.bin"), dir / "got", "--connections", "2"}, dir.Path());
    ASSERT_TRUE(tool.Started());
    // The probe, the lower half's two ranges and the two stalling ones.
    ASSERT_TRUE(server.WaitForRequests(5, 20000));
    // Gives the lower-half ranges time to finish before the interrupt. The final check, that at
    // most half is fetched again, depends on this.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    tool.Interrupt();
    // 130 is the exit code the tool must give when interrupted.
    EXPECT_EQ(tool.Wait(std::chrono::seconds(30)), 130);
  }
  // The background run's stderr is read from bg-err.txt in its working folder.
  EXPECT_THAT(ReadFile(dir / "bg-err.txt"), HasSubstr("interrupted with"));
  // The partial download keeps its state in a profile file beside the target: the total size under
  // Setup and the chunk entries under Chunks.
  const std::string resume_file = dir / "got/a.bin.!dl";
  ASSERT_TRUE(FileExists(resume_file));
  EXPECT_EQ(GetProfileText(resume_file, "Setup", "FileSize", ""), std::to_string(size));
  EXPECT_NE(GetProfileText(resume_file, "Chunks", "Chunk000", ""), "");

  // Requests from the first run are counted, so that only the second run's ranges are summed
  // below.
  const size_t before = server.RequestCount();
  // The new handler stalls nothing, so the second run can finish.
  server.SetHandler(Serve(content));
  const ToolRun run = RunTool({"download", server.Url("/a.bin"), dir / "got", "--connections", "2"}, dir.Path());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(ReadFile(dir / "got/a.bin") == content);
  EXPECT_FALSE(FileExists(resume_file));
  int64_t fetched = 0;
  const std::vector<HttpTestRequest> requests = server.Requests();
  // Starts one past before, which skips the second run's probe. Every later request is assumed to
  // be ranged, and its length is last - first + 1: a range of 0 to 1048575 counts 1048576 bytes.
  for (size_t i = before + 1; i < requests.size(); ++i) fetched += *requests[i].Range()->last - requests[i].Range()->first + 1;
  // The lower half came in the first run.
  EXPECT_LE(fetched, size / 2);
  EXPECT_GT(fetched, 0);
}

}  // namespace
}  // namespace corvane
