/*
 * Runs the tool's fetch subcommand against an HttpTestServer. The tests check that a gzip body is
 * decoded, that bytes such as NUL and CR LF pass through unchanged, that --output writes a file,
 * and that --address connects there while the Host header keeps the URL's name. A failed request
 * must print its status and headers with control bytes escaped, and argument errors must exit 2.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/deflate_bytes.h"
#include "support/http_test_responses.h"
#include "support/http_test_server.h"
#include "support/temp_folder.h"
#include "tools/run_tool.h"

namespace corvane {
namespace {

using test::HttpTestRequest;
using test::HttpTestResponse;
using test::HttpTestServer;
using test::RunTool;
using test::TempFolder;
using test::TextResponse;
using test::ToolRun;
using ::testing::HasSubstr;

// Three paths get fixed bodies and every other path gets a 404. The 404 carries one header with a
// raw escape byte and one with backslashes, to test how the tool prints header lines.
HttpTestResponse Answer(const HttpTestRequest& request) {
  if (request.target == "/update.json") {
    HttpTestResponse response = TextResponse(test::GzipBytes("[{\"File\":\"a.pak\"}]"));
    response.headers.emplace_back("Content-Encoding", "gzip");
    return response;
  }
  // The length 8 is given because of the NUL byte, which would otherwise end the string early.
  if (request.target == "/lines") return TextResponse(std::string("a\nb\r\n\x1a\0c\n", 8));
  if (request.target == "/binary") return TextResponse(std::string("\0\x01\xff\r\n", 5));
  HttpTestResponse missing = TextResponse("gone", 404, "Not Found");
  missing.headers.emplace_back("X-Trace", "\x1b[31mred");
  missing.headers.emplace_back("X-Path", "C:\\game\\x1b\\\\");
  return missing;
}

// The body is sent gzip-compressed with a Content-Encoding header. stdout must hold the decoded
// JSON, and stderr must stay empty.
TEST(CorvaneFetch, WritesTheDecodedDocumentToStandardOutput) {
  const TempFolder dir;
  HttpTestServer server(Answer);
  const ToolRun run = RunTool({"fetch", server.Url("/update.json")}, dir.Path());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "[{\"File\":\"a.pak\"}]");
  EXPECT_EQ(run.err, "");
}

TEST(CorvaneFetch, WritesTheDocumentsBytesToStandardOutputUnchanged) {
  const TempFolder dir;
  HttpTestServer server(Answer);
  const ToolRun run = RunTool({"fetch", server.Url("/lines")}, dir.Path());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // CR LF, 0x1A and NUL must all arrive unchanged, so stdout may not translate line ends or stop
  // at any byte.
  EXPECT_EQ(run.out, std::string("a\nb\r\n\x1a\0c\n", 8));
}

TEST(CorvaneFetch, WritesTheDocumentToAFileAndConnectsToTheAddress) {
  const TempFolder dir;
  HttpTestServer server(Answer);
  // update.invalid never resolves, so the request can only arrive through --address. The Host
  // header must still carry the URL's name and port.
  const std::string url = "http://update.invalid:" + std::to_string(server.Port()) + "/binary";
  const ToolRun run = RunTool({"fetch", url, "--address", "127.0.0.1", "--output", dir / "doc.bin"}, dir.Path());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(test::ReadFile(dir / "doc.bin"), std::string("\0\x01\xff\r\n", 5));
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(server.Requests()[0].Header("Host"), "update.invalid:" + std::to_string(server.Port()));
}

TEST(CorvaneFetch, PrintsTheServersAnswerWhenItFails) {
  const TempFolder dir;
  HttpTestServer server(Answer);
  const ToolRun run = RunTool({"fetch", server.Url("/missing.json"), "--output", dir / "never.json"}, dir.Path());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, HasSubstr("404 Not Found"));
  // The server's header lines, with control bytes made harmless.
  EXPECT_THAT(run.err, HasSubstr("\n  X-Trace: \\x1b[31mred\n  X-Path: C:\\game\\\\x1b\\\\\\\n  Content-Length: 4\n  Connection: close\n"));
  // The tool's stderr is also written to tool-stderr.txt in the working folder, and it must match
  // what was captured byte for byte.
  EXPECT_EQ(test::ReadFile(dir / "tool-stderr.txt"), run.err);
}

TEST(CorvaneFetch, ExplainsAFailureWithoutAnAnswer) {
  struct Case {
    const char* label;
    std::vector<std::string> arguments;
    int exit_code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"not http", {"fetch", "https://127.0.0.1/a"}, 1, "not an http:// URL"},
      {"refused", {"fetch", "http://127.0.0.1:1/a"}, 1, "cannot connect to 127.0.0.1:1"},
      {"no URL", {"fetch"}, 2, "usage: corvane fetch URL"},
      {"two URLs", {"fetch", "http://a/", "http://b/"}, 2, "usage: corvane fetch URL"},
      {"option without value", {"fetch", "http://a/", "--output"}, 2, "--output needs a value"},
  };
  for (const Case& c : cases) {
    const TempFolder dir;
    const ToolRun run = RunTool(c.arguments, dir.Path());
    EXPECT_EQ(run.exit_code, c.exit_code) << c.label;
    EXPECT_THAT(run.err, HasSubstr(c.message)) << c.label;
    EXPECT_EQ(run.out, "") << c.label;
  }
}

}  // namespace
}  // namespace corvane
