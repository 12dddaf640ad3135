/*
 * Tests how ScanManifest walks the local manifest, chooses between UpToDate, SingleFiles and
 * FullPackage, and fills the pending list that later downloads act on. Each case publishes a
 * manifest, loads it with LoadLocalManifest and usually loads records. It then scans and reads
 * ValidBytes, AllBytes, DigestCount, the records and what the test host saw: statuses, progress
 * pairs, log lines and stop questions. The scan restores missing empty files itself, refuses names
 * that leave the installation folder, keeps 64-bit sizes, ends at the next entry when asked to
 * stop and lets a malformed entry's exception escape.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "manifest/md5_text.h"
#include "update/update_check.h"
#include "update_check_fixture.h"

namespace corvane {
namespace {

using test::Installation;
using test::ManifestItem;

// The lower-case hex digest of empty input, which the manifests here give to zero-byte files.
const std::string kEmptyMd5 = "d41d8cd98f00b204e9800998ecf8427e";

// Names of the pending entries in scan order, for comparison with expected lists.
std::vector<std::string> FilesOf(const std::vector<TLocalFileInfo>& pending) {
  std::vector<std::string> files;
  for (const TLocalFileInfo& info : pending) files.push_back(info.FileName);
  return files;
}

// Three entries of 100, 100 and 800 bytes; the installed ones are valid, the others missing.
TEST(ScanManifest, DecidesByTheShareOfValidBytes) {
  const std::string contents[] = {std::string(100, 'a'), std::string(100, 'b'), std::string(800, 'c')};
  const std::string names[] = {"a.dat", "b.dat", "c.dat"};
  struct Case {
    std::set<int> installed;
    ScanDecision decision;
    std::vector<std::string> pending;
    int64_t valid_bytes;
  };
  // In these cases, 10% of the bytes valid still gives SingleFiles, none valid gives FullPackage
  // and all valid gives UpToDate.
  const Case cases[] = {
      {{0, 1}, ScanDecision::SingleFiles, {"c.dat"}, 200},
      {{0}, ScanDecision::SingleFiles, {"b.dat", "c.dat"}, 100},
      {{}, ScanDecision::FullPackage, {"a.dat", "b.dat", "c.dat"}, 0},
      {{2}, ScanDecision::SingleFiles, {"a.dat", "b.dat"}, 800},
      {{0, 1, 2}, ScanDecision::UpToDate, {}, 1000},
  };
  for (const Case& c : cases) {
    Installation inst;
    std::vector<ManifestItem> items;
    for (int i = 0; i < 3; ++i) {
      // Only the third entry is flagged as zip; the hash, size and flag are carried into its
      // pending entry.
      items.push_back({names[i], Md5Text(contents[i]), static_cast<int64_t>(contents[i].size()), i == 2});
      if (c.installed.count(i)) inst.Install(names[i], contents[i]);
    }
    inst.PublishManifest(items);
    ASSERT_TRUE(inst.Check().LoadLocalManifest());
    inst.Check().LoadRecords();
    std::vector<TLocalFileInfo> pending;
    EXPECT_EQ(inst.Check().ScanManifest(pending), c.decision) << c.valid_bytes;
    EXPECT_EQ(FilesOf(pending), c.pending);
    EXPECT_EQ(inst.Check().ValidBytes(), c.valid_bytes);
    EXPECT_EQ(inst.Check().AllBytes(), 1000);
    // The last progress pair is the valid bytes over all bytes.
    EXPECT_EQ(inst.Host().progress.back(), (std::pair<int64_t, int64_t>(c.valid_bytes, 1000)));
    for (const TLocalFileInfo& info : pending) {
      const int i = info.FileName[0] - 'a';
      EXPECT_EQ(info.FileHash, items[i].hash);
      EXPECT_EQ(info.Stamp, items[i].size);  // a pending entry's Stamp holds its Size
      EXPECT_EQ(info.IsZip, items[i].is_zip);
    }
    // Every valid file found without a record got one; a missing one changes the records too.
    EXPECT_EQ(inst.Check().RecordCount(), static_cast<int>(c.installed.size()));
    EXPECT_TRUE(inst.Check().RecordsChanged());
  }
}

TEST(ScanManifest, MissingEmptyFilesAreRestoredWithoutADownload) {
  Installation inst;
  inst.Install("a.dat", std::string(100, 'a'));
  inst.PublishManifest({
      {"e1.txt", kEmptyMd5, 0},
      {"sub\\deeper\\e2.txt", kEmptyMd5, 0},
      {"a.dat", Md5Text(std::string(100, 'a')), 100},
  });
  ASSERT_TRUE(inst.Check().LoadLocalManifest());
  std::vector<TLocalFileInfo> pending;
  // Missing empty entries are created on the spot and count as valid, so nothing needs
  // downloading.
  EXPECT_EQ(inst.Check().ScanManifest(pending), ScanDecision::UpToDate);
  EXPECT_TRUE(pending.empty());
  for (const std::string file : {"e1.txt", "sub\\deeper\\e2.txt"}) {
    ASSERT_TRUE(inst.Exists(file)) << file;
    EXPECT_EQ(inst.Content(file), "");
    ASSERT_TRUE(inst.Check().FindRecord(file)) << file;
    EXPECT_EQ(inst.Check().FindRecord(file)->FileHash, kEmptyMd5);
    // Each created file gets a record with the empty digest and its new stamp.
    EXPECT_EQ(inst.Check().FindRecord(file)->Stamp, inst.Stamp(file));
  }
  // The next start finds them valid by their records.
  ASSERT_TRUE(inst.Check().SaveRecords());
  inst.Check().LoadRecords();
  // The digests of the reload are counted first, so the equality below shows that the scan itself
  // digested nothing.
  const int digests = inst.Check().DigestCount();
  pending.clear();
  EXPECT_EQ(inst.Check().ScanManifest(pending), ScanDecision::UpToDate);
  EXPECT_EQ(inst.Check().DigestCount(), digests);
}

TEST(ScanManifest, AZeroSizeEntryThatIsNotEmptyLeavesNothingBehind) {
  Installation inst;
  inst.PublishManifest({{"odd.txt", Md5Text("not empty"), 0}});
  ASSERT_TRUE(inst.Check().LoadLocalManifest());
  std::vector<TLocalFileInfo> pending;
  // The empty file is made only when the hash is the empty digest; this entry stays pending, yet
  // with zero bytes in all the decision still reads UpToDate.
  EXPECT_EQ(inst.Check().ScanManifest(pending), ScanDecision::UpToDate);
  EXPECT_EQ(FilesOf(pending), std::vector<std::string>{"odd.txt"});
  EXPECT_FALSE(inst.Exists("odd.txt"));
  EXPECT_FALSE(inst.Check().FindRecord("odd.txt"));
}

TEST(ScanManifest, UpperCaseHashesNeverMatchSoEveryFileIsDigestedEveryTime) {
  Installation inst;
  inst.Install("a.dat", "alpha");
  inst.Install("b.dat", "beta");
  auto upper = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  inst.PublishManifest({{"a.dat", upper(Md5Text("alpha")), 5}, {"b.dat", upper(Md5Text("beta")), 4}});
  ASSERT_TRUE(inst.Check().LoadLocalManifest());
  for (int scan = 1; scan <= 2; ++scan) {
    inst.Check().LoadRecords();
    std::vector<TLocalFileInfo> pending;
    EXPECT_EQ(inst.Check().ScanManifest(pending), ScanDecision::FullPackage);
    EXPECT_EQ(FilesOf(pending), (std::vector<std::string>{"a.dat", "b.dat"}));
    // An upper-case hash never equals the computed text, so no record is kept and each pass
    // digests both files again, adding two.
    EXPECT_EQ(inst.Check().DigestCount(), 2 * scan);
    EXPECT_EQ(inst.Check().RecordCount(), 0);
    inst.Check().SaveRecords();
  }
}

TEST(ScanManifest, ARecordWithAnotherHashIsDroppedAndTheFileFetchedWithoutADigest) {
  Installation inst;
  inst.Install("a.dat", "new content");
  inst.WriteRecords({{"a.dat", Md5Text("old content")}});
  inst.PublishManifest({{"a.dat", Md5Text("new content"), 11}});
  ASSERT_TRUE(inst.Check().LoadLocalManifest());
  inst.Check().LoadRecords();
  std::vector<TLocalFileInfo> pending;
  // The record's hash differs from the manifest's, so the record is dropped and the file queued
  // without being read.
  EXPECT_EQ(inst.Check().ScanManifest(pending), ScanDecision::FullPackage);
  EXPECT_EQ(FilesOf(pending), std::vector<std::string>{"a.dat"});
  EXPECT_FALSE(inst.Check().FindRecord("a.dat"));
  EXPECT_TRUE(inst.Check().RecordsChanged());
  EXPECT_EQ(inst.Check().DigestCount(), 0);
}

TEST(ScanManifest, EntriesLeavingTheLauncherFolderAreRefused) {
  Installation inst;
  const std::string outside_content = "the player's own file";
  test::WriteFile(inst.Outside("outside.dat"), outside_content);
  inst.Install("ok.dat", "fine");
  // Parent steps, a drive path, rooted paths with either slash, and a path that climbs out through
  // a subfolder.
  const std::vector<std::string> hostile = {"..\\outside.dat", "..\\evil.txt", "C:\\x", "\\x", "/x",
                                            "ok\\..\\..\\evil.txt"};
  std::vector<ManifestItem> items = {{"ok.dat", Md5Text("fine"), 4}};
  for (const std::string& file : hostile) items.push_back({file, kEmptyMd5, 0});
  // A second entry for the outside file, with a size that would dominate AllBytes if it were
  // counted.
  items.push_back({"..\\outside.dat", Md5Text("other"), 1000000});
  inst.PublishManifest(items);
  ASSERT_TRUE(inst.Check().LoadLocalManifest());
  std::vector<TLocalFileInfo> pending;
  EXPECT_EQ(inst.Check().ScanManifest(pending), ScanDecision::UpToDate);
  EXPECT_TRUE(pending.empty());
  // Only ok.dat's 4 bytes count, since refused entries add nothing to the totals.
  EXPECT_EQ(inst.Check().AllBytes(), 4);
  EXPECT_EQ(inst.Check().DigestCount(), 1);
  EXPECT_EQ(test::ReadFile(inst.Outside("outside.dat")), outside_content);
  EXPECT_FALSE(std::filesystem::exists(inst.Outside("evil.txt")));
  // One log line per refused entry in manifest order, plus one for the second outside entry.
  ASSERT_EQ(inst.Host().log.size(), hostile.size() + 1);
  for (size_t i = 0; i < hostile.size(); ++i) {
    EXPECT_NE(inst.Host().log[i].find(hostile[i]), std::string::npos) << inst.Host().log[i];
  }
  // VerifyFile refuses the same name, so no record can be made for it.
  EXPECT_FALSE(inst.Check().VerifyFile("..\\outside.dat", Md5Text(outside_content)));
  EXPECT_FALSE(inst.Check().FindRecord("..\\outside.dat"));
}

// The first entry, then every tenth one once 30 ms have passed since the last one shown; the
// bytes at the end in any case.
TEST(ScanManifest, PostsStatusEveryTenthEntryAtMostEvery30MsAndTheBytesAtTheEnd) {
  struct Case {
    uint32_t ms_per_entry;
    std::vector<int> shown;
  };
  // With 2 ms per entry, entry 10 comes 20 ms after entry 0 and is not shown, while entry 20 at 40
  // ms is. Entry 30 is then only 20 ms later and is skipped.
  const Case cases[] = {
      {3, {0, 10, 20, 30, 40}},
      {2, {0, 20, 40}},
      {1, {0, 30}},
      {0, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms_per_entry);
    Installation inst;
    inst.Host().ms_per_question = c.ms_per_entry;
    std::vector<ManifestItem> items;
    std::vector<std::pair<std::string, std::string>> records;
    for (int i = 0; i < 45; ++i) {
      const std::string name = "f" + std::to_string(i) + ".dat";
      inst.Install(name, name);
      items.push_back({name, Md5Text(name), static_cast<int64_t>(name.size())});
      records.emplace_back(name, Md5Text(name));
    }
    // The last entry's hash differs, so f44.dat is pending and its 7 bytes are left out of the
    // final valid count.
    items[44].hash = Md5Text("other");
    inst.PublishManifest(items);
    // Recorded files are not digested: the stop is asked for once per entry.
    inst.WriteRecords(records);
    ASSERT_TRUE(inst.Check().LoadLocalManifest());
    inst.Check().LoadRecords();
    std::vector<TLocalFileInfo> pending;
    EXPECT_EQ(inst.Check().ScanManifest(pending), ScanDecision::SingleFiles);
    const std::string prefix = Utf8ToAnsi("校验文件：");
    std::vector<std::string> statuses;
    using P = std::pair<int64_t, int64_t>;
    std::vector<P> progress;
    for (const int i : c.shown) {
      statuses.push_back(prefix + "f" + std::to_string(i) + ".dat");
      // While scanning, progress counts entries from one, out of 45.
      progress.emplace_back(i + 1, 45);
    }
    const int64_t all = inst.Check().AllBytes();
    progress.emplace_back(all - 7, all);
    EXPECT_EQ(inst.Host().statuses, statuses);
    EXPECT_EQ(inst.Host().progress, progress);
  }
}

TEST(ScanManifest, AStopEndsTheScanAtTheNextEntry) {
  Installation inst;
  inst.PublishManifest({{"a", "h", 1}, {"b", "h", 2}, {"c", "h", 3}});
  ASSERT_TRUE(inst.Check().LoadLocalManifest());
  // The stop falls after two questions, so a and b, never installed, are pending and c is never
  // reached.
  inst.Host().stop_after = 2;
  std::vector<TLocalFileInfo> pending;
  EXPECT_EQ(inst.Check().ScanManifest(pending), ScanDecision::UpToDate);
  EXPECT_EQ(FilesOf(pending), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(inst.Host().progress.size(), 1u);  // the first entry's only; no final count
}

TEST(ScanManifest, AMalformedEntryRaisesTheInvalidCast) {
  Installation inst;
  // The second Size is a JSON string, not a number.
  inst.Install("data\\update.json", R"([{"File":"a","Size":1},{"File":"b","Size":"2"}])");
  ASSERT_TRUE(inst.Check().LoadLocalManifest());
  std::vector<TLocalFileInfo> pending;
  EXPECT_THROW(inst.Check().ScanManifest(pending), EInvalidCast);
  // Entries before the malformed one stay in pending when the exception leaves the scan.
  EXPECT_EQ(FilesOf(pending), std::vector<std::string>{"a"});
}

TEST(ScanManifest, SizesOfTwoGibibytesAndMoreKeepAllTheirBits) {
  Installation inst;
  inst.Install("small.dat", "x");
  const int64_t huge = 5000000000LL;
  inst.PublishManifest({{"small.dat", Md5Text("x"), 1}, {"huge.pak", "h", huge, true}});
  ASSERT_TRUE(inst.Check().LoadLocalManifest());
  std::vector<TLocalFileInfo> pending;
  EXPECT_EQ(inst.Check().ScanManifest(pending), ScanDecision::FullPackage);
  ASSERT_EQ(pending.size(), 1u);
  // A pending entry's Stamp carries the full 64-bit size.
  EXPECT_EQ(pending[0].Stamp, huge);
  EXPECT_EQ(inst.Check().AllBytes(), huge + 1);
  EXPECT_EQ(inst.Host().progress.back(), (std::pair<int64_t, int64_t>(1, huge + 1)));
  // AddValidBytes also adds a 64-bit count: 1 + 5000000000.
  inst.Check().AddValidBytes(huge);
  EXPECT_EQ(inst.Check().ValidBytes(), huge + 1);
}

}  // namespace
}  // namespace corvane
