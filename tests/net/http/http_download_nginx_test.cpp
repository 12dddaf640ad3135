#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "net/http/download_fixture.h"
#include "net/http/http_download.h"
#include "platform/fs.h"
#include "support/nginx_fixture.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using test::DownloadWatch;
using test::NginxFixture;
using test::NginxOptions;
using test::ReadFile;
using test::TempFolder;

TEST(HttpDownloadNginx, FetchesSixtyFourMiBOverFiveConnectionsWithItsDate) {
  CORVANE_SKIP_WITHOUT_NGINX();
#ifdef CORVANE_SLOW_SANITIZER
  GTEST_SKIP() << "64 MiB through the thread sanitizer takes too long; the scripted-server tests cover the same paths";
#endif
  const TempFolder root;
  const TempFolder dir;
  const std::string content = test::FileContent(64 * 1048576, 7);
  test::WriteFile(root / "client.pak", content);
  // A whole second: HTTP dates carry no fraction.
  ASSERT_TRUE(SetFileLastWriteTime(root / "client.pak", FileTimeFromUnix(1600000000)));
  const NginxFixture nginx(NginxOptions{root.Path()});
  {
    THttpDownload download(5);
    DownloadWatch watch(download);
    download.Start(nginx.Url("/client.pak"), dir.Path(), static_cast<int64_t>(content.size()));
    ASSERT_TRUE(watch.Wait(120000));
    ASSERT_EQ(watch.Completions(), 1) << download.ErrorText() << nginx.ErrorLog();
  }
  EXPECT_TRUE(ReadFile(dir / "client.pak") == content);
  EXPECT_EQ(FileLastWriteTime(dir / "client.pak"), FileLastWriteTime(root / "client.pak"));
  EXPECT_FALSE(FileExists(dir / "client.pak.!dl"));
  // The probe and sixteen ranges of four MiB, and any tails taken over from slower workers.
  const std::string log = nginx.WaitForAccessLog(17);
  EXPECT_GE(std::count(log.begin(), log.end(), '\n'), 17) << log;
}

}  // namespace
}  // namespace corvane
