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

#ifdef CORVANE_SLOW_SANITIZER
// Sixty-four MiB through the thread sanitizer is slow; a quarter of it still spreads four
// ranges over the connections.
constexpr size_t kContentMiB = 16;
#else
constexpr size_t kContentMiB = 64;
#endif

TEST(HttpDownloadNginx, FetchesItsContentOverFiveConnectionsWithItsDate) {
  CORVANE_SKIP_WITHOUT_NGINX();
  const TempFolder root;
  const TempFolder dir;
  const std::string content = test::RandomBytes(kContentMiB * 1048576, 7);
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
  // The probe and a range for every four MiB.
  const size_t requests = 1 + kContentMiB / 4;
  const std::string log = nginx.WaitForAccessLog(requests);
  EXPECT_GE(static_cast<size_t>(std::count(log.begin(), log.end(), '\n')), requests) << log;
}

}  // namespace
}  // namespace corvane
