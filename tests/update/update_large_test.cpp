// A file beyond the 2 GiB and 32-bit lines through the whole update: manifest, check, download
// over nginx, a stop, the resume, the digest and the records. The served file is sparse, so the
// server side costs no disk; the installed copy takes its 3 GiB while the test runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "net/http/download_chunk.h"
#include "support/byte_ranges.h"
#include "support/nginx_fixture.h"
#include "manifest/md5_text.h"
#include "publish/publish_documents.h"
#include "update/update_run_fixture.h"

namespace corvane {
namespace {

using test::Joined;
using test::NginxFixture;
using test::NginxOptions;
using test::RunOutcome;
using test::RunUpdate;
using test::UpdateSite;

constexpr int64_t kBigSize = int64_t{3} << 30;

// Blocks of their own bytes in a file of zeros: one at the start, one across the 2 GiB line and
// one at the end, so that a range written at a wrong offset shows.
struct Marker {
  int64_t offset;
  std::string bytes;
};

std::vector<Marker> Markers() {
  return {{0, test::RandomBytes(4096, 1)},
          {(int64_t{1} << 31) - 2048, test::RandomBytes(4096, 2)},
          {kBigSize - 4096, test::RandomBytes(4096, 3)}};
}

void WriteSparse(const std::string& path) {
  { std::ofstream create(path, std::ios::binary); }
  std::filesystem::resize_file(path, static_cast<uintmax_t>(kBigSize));
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  for (const Marker& marker : Markers()) {
    file.seekp(marker.offset);
    file.write(marker.bytes.data(), static_cast<std::streamsize>(marker.bytes.size()));
  }
  ASSERT_TRUE(file.good());
}

std::string ReadAt(const std::string& path, int64_t offset, size_t size) {
  std::ifstream file(path, std::ios::binary);
  file.seekg(offset);
  std::string bytes(size, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(size));
  return bytes;
}

// The ranges asked for a path matching path_pattern in an access log that ends each line with the
// Range header, the downloader's one-byte probe left out; sorted, overlapping and adjacent ones
// joined. A range taken over from another worker overlaps the request of that worker, which stops
// where the taken range begins.
std::vector<TDownloadRange> RangesAsked(const std::string& log, const std::string& path_pattern) {
  const std::regex line_pattern("\"GET " + path_pattern + R"re( HTTP/1.1" \d+ \d+ .* "bytes=(\d+)-(\d*)"$)re",
                                std::regex::ECMAScript | std::regex::icase);
  std::vector<TDownloadRange> ranges;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch match;
    if (!std::regex_search(line, match, line_pattern)) continue;
    const int64_t first = std::stoll(match[1]);
    const int64_t last = match[2].length() > 0 ? std::stoll(match[2]) : kBigSize - 1;
    if (first == 0 && last == 0) continue;
    ranges.push_back({first, last});
  }
  return Joined(std::move(ranges));
}

TEST(UpdateLarge, AThreeGiBFileArrivesWholeAcrossAStop) {
  CORVANE_SKIP_WITHOUT_NGINX();
  UpdateSite site;
  std::filesystem::create_directories(site.Tree());
  const std::string served = site.Tree() + "big.pak";
  WriteSparse(served);
  const std::string hash = FileMd5Text(served);
  test::WriteFile(site.Tree() + "small.txt", "small");
  test::WriteFile(site.Tree() + "update.json",
                  ManifestText({{"small.txt", Md5Text("small"), 5, false}, {"big.pak", hash, kBigSize, false}}));
  site.Install("small.txt", "small");
  site.SetUpdateNow("1");
  const std::string installed = site.Folder() + "big.pak";

  int64_t missing = 0;
  std::vector<TDownloadRange> missing_ranges;
  {
    const NginxFixture nginx(NginxOptions{site.Tree()});
    const RunOutcome stopped = RunUpdate(nginx.Url("/"), site.Options(), 0, "data\\update.local",
                                         [](const RunOutcome& so_far) {
                                           if (so_far.item.empty()) return false;
                                           const auto [done, total] = so_far.item.back();
                                           return total > 0 && uint64_t{done} * 2 >= total;
                                         });
    ASSERT_TRUE(stopped.stopped);
    const std::string resume_file = installed + ".!dl";
    ASSERT_TRUE(std::filesystem::exists(resume_file));
    missing_ranges = Joined(ResumeRangesFromText(test::ReadFile(resume_file), kBigSize));
    for (const TDownloadRange& range : missing_ranges) missing += range.Size();
    EXPECT_GT(missing, 0);
    EXPECT_LT(missing, kBigSize / 2 + (int64_t{64} << 20)) << "about half was written before the stop";
  }

  // Another server process, so that its log holds only what the resumed run asked for.
  const NginxFixture nginx(NginxOptions{site.Tree()});
  const RunOutcome resumed = RunUpdate(nginx.Url("/"), site.Options());
  EXPECT_EQ(resumed.result, UpdateResult::kFetched) << site.RunLog();
  ASSERT_EQ(std::filesystem::file_size(installed), static_cast<uintmax_t>(kBigSize));
  for (const Marker& marker : Markers()) {
    EXPECT_TRUE(ReadAt(installed, marker.offset, marker.bytes.size()) == marker.bytes) << marker.offset;
  }
  EXPECT_NE(site.Installed("data/update.local").find("big.pak=" + hash + "-"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(installed + ".!dl"));
  EXPECT_FALSE(std::filesystem::exists(installed + ".!tmp"));
  EXPECT_EQ(site.UpdateNow(), "0");
  const std::string log = nginx.WaitForAccessLog(3);
  EXPECT_EQ(RangesAsked(log, "/+big\\.pak"), missing_ranges) << "only the missing ranges come again\n" << log;
}

}  // namespace
}  // namespace corvane
