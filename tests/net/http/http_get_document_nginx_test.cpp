/*
 * Runs THttpGetDocument against a real nginx that serves files from a temporary folder. The tests
 * check that a plain file comes back byte for byte, that a gzip transfer is inflated, that a
 * folder's redirect is followed with a Referer, and that a 404 leaves only its head in ErrorText.
 * Each test writes its files under root_, starts an NginxFixture on that folder, fetches, and then
 * reads nginx's error or access log to see what went over the wire. SetUp calls
 * CORVANE_SKIP_WITHOUT_NGINX before any test body runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "net/http/http_get_document.h"
#include "support/nginx_fixture.h"
#include "support/temp_folder.h"
#include "support/test_content.h"

namespace corvane {
namespace {

using test::NginxFixture;
using test::NginxOptions;
using test::TempFolder;

// Builds a JSON array of entries objects, all with the same shape, so a compressed transfer is
// much smaller than the text; for 0 entries the result is "[]".
std::string JsonText(size_t entries) {
  std::string text = "[";
  for (size_t i = 0; i < entries; ++i) {
    // Only the first entry gets no leading comma; the doubled backslash is a JSON escape, and Size
    // grows by 1000 per entry, so entry 3 gets Size 3000.
    text += (i == 0 ? "" : ",") + std::string("{\"File\":\"data\\\\file") + std::to_string(i) +
            ".pak\",\"Hash\":\"0123456789abcdef0123456789abcdef\",\"Size\":" + std::to_string(i * 1000) + "}";
  }
  return text + "]";
}

class HttpGetDocumentNginx : public ::testing::Test {
protected:
  void SetUp() override { CORVANE_SKIP_WITHOUT_NGINX(); }

  // Its Path becomes the nginx document root, so files must be written under it before the fixture
  // starts serving them.
  TempFolder root_;
};

TEST_F(HttpGetDocumentNginx, FetchesAFileAsItIs) {
  const std::string content = test::PatternBytes(200000);
  test::WriteFile(root_ / "full.zip", content);
  const NginxFixture nginx(NginxOptions{root_.Path()});
  THttpGetDocument fetch;
  ASSERT_TRUE(fetch.Get(nginx.Url("/full.zip"), "")) << fetch.FailureReason() << nginx.ErrorLog();
  EXPECT_EQ(fetch.Document(), content);
}

TEST_F(HttpGetDocumentNginx, InflatesAGzipTransfer) {
  const std::string manifest = JsonText(2000);
  test::WriteFile(root_ / "update.json", manifest);
  const NginxFixture nginx(NginxOptions{root_.Path()});
  THttpGetDocument fetch;
  ASSERT_TRUE(fetch.Get(nginx.Url("/update.json"), "")) << fetch.FailureReason() << nginx.ErrorLog();
  EXPECT_EQ(fetch.Document(), manifest);
  // The access log's line ends with the status, the bytes sent, referer and agent: far fewer
  // bytes went over the wire than the document holds.
  const std::string log = nginx.WaitForAccessLog(1);
  // The six characters '"', ' ', '2', '0', '0', ' ' close the request line and hold the status, so
  // status + 6 points at the bytes-sent count; in '"GET /update.json HTTP/1.1" 200 1234 ...' it
  // points at 1234, and stoul stops at the next space.
  const size_t status = log.find("\" 200 ");
  ASSERT_NE(status, std::string::npos) << log;
  // Passes only if the body was sent compressed to under a quarter of the manifest's size, yet
  // Document still equals the full text.
  EXPECT_LT(std::stoul(log.substr(status + 6)), manifest.size() / 4) << log;
}

TEST_F(HttpGetDocumentNginx, FollowsTheRedirectOfAFolderWithoutItsSlash) {
  std::filesystem::create_directory(root_ / "patch");
  test::WriteFile(root_ / "patch/index.html", "<html>patch index</html>");
  const NginxFixture nginx(NginxOptions{root_.Path()});
  THttpGetDocument fetch;
  ASSERT_TRUE(fetch.Get(nginx.Url("/patch"), "")) << fetch.FailureReason() << nginx.ErrorLog();
  EXPECT_EQ(fetch.Document(), "<html>patch index</html>");
  // Two log lines are needed: the 301 for "/patch" and the follow-up request for "/patch/".
  const std::string log = nginx.WaitForAccessLog(2);
  EXPECT_NE(log.find("\"GET /patch HTTP/1.1\" 301 "), std::string::npos) << log;
  EXPECT_NE(log.find("\"GET /patch/ HTTP/1.1\" 200 "), std::string::npos) << log;
  // The second request must carry the first URL as its quoted Referer.
  EXPECT_NE(log.find("\"" + nginx.Url("/patch") + "\""), std::string::npos) << "no referer: " << log;
}

TEST_F(HttpGetDocumentNginx, ReportsA404ByItsStatusAndHeaderLines) {
  const NginxFixture nginx(NginxOptions{root_.Path()});
  THttpGetDocument fetch;
  EXPECT_FALSE(fetch.Get(nginx.Url("/missing/update.json"), ""));
  const std::string& head = fetch.ErrorText();
  // ErrorText holds the status line and the header lines in CRLF form, ending in the blank line,
  // with no body.
  EXPECT_TRUE(head.starts_with("HTTP/1.1 404 Not Found\r\nServer: nginx\r\n")) << head;
  EXPECT_NE(head.find("\r\nContent-Type: text/html\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nConnection: close\r\n"), std::string::npos) << head;
  EXPECT_TRUE(head.ends_with("\r\n\r\n")) << head;
  EXPECT_EQ(fetch.Document(), "");
}

}  // namespace
}  // namespace corvane
