/*
 * Publishes a sample tree and checks it from the launcher's side. The checks cover the manifest
 * entries, the single-file archives, an install through TUpdateCheck, the addresses the launcher
 * forms, the full package with its description, and byte-identical republishing. Other tests check
 * that the number of worker threads changes neither the bytes nor the progress order. They also
 * check which file a failed package names, an output folder inside the source, a taken archive
 * name, the archive threshold, and the progress totals.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "json/json_object.h"
#include "json/json_parser.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "support/temp_folder.h"
#include "manifest/md5_text.h"
#include "update/publish_fixture.h"
#include "publish/package_entries.h"
#include "publish/publish_source.h"
#include "publish/publish_tree.h"
#include "manifest/update_addresses.h"
#include "update/update_check.h"
#include "update/update_check_fixture.h"
#include "zip/zip_format.h"
#include "zip/zip_reader.h"
#include "zip/zip_source.h"

namespace corvane {
namespace {

using test::TreeFile;

// A sample source file with the manifest name and archiving it is expected to get.
struct SampleFile {
  TreeFile tree_file;
  std::string file;  // the manifest File expected, code page 936
  // Whether the manifest entry is expected to have IsZip set.
  bool zipped = false;
};

// Nested folders, a Chinese name, an empty file, compressible files above the archive threshold,
// an incompressible one, a small one, and a library the launcher only takes from an archive.
const std::vector<SampleFile>& Sample() {
  // Listed in the path order the manifest uses, so tests compare entries to samples by index. The
  // 300 random bytes of imgdata.dll are still archived. The 10000 random bytes of the
  // Chinese-named file are not, and small.txt and empty stay plain too.
  static const std::vector<SampleFile> sample = {
      {{"a.txt", test::CompressibleBytes(12000)}, "a.txt", true},
      {{"empty", ""}, "empty", false},
      {{"imgdata.dll", test::RandomBytes(300, 1)}, "imgdata.dll", true},
      {{"small.txt", test::CompressibleBytes(100)}, "small.txt", false},
      {{"sub/deeper/b.bin", test::CompressibleBytes(5000)}, "sub\\deeper\\b.bin", true},
      {{"sub/深/文件.dat", test::RandomBytes(10000, 2)}, Utf8ToAnsi("sub\\深\\文件.dat"), false},
  };
  return sample;
}

// The name part of a manifest File converted back to UTF-8, which is how archive entries store it.
std::string BaseNameUtf8(const std::string& file) { return AnsiToUtf8(FileNameOf(file)); }

class PublishedSample : public ::testing::Test {
protected:
  void SetUp() override {
    std::vector<TreeFile> files;
    for (const SampleFile& sample : Sample()) files.push_back(sample.tree_file);
    test::WriteTree(source_, files);
    PublishOptions options;
    options.package = true;
    // Every test in this fixture reads the output of this one publish, which includes the full
    // package.
    const PublishResult result = PublishTree(source_, out_, options);
    ASSERT_TRUE(result.ok()) << result.problems.front();
    EXPECT_EQ(result.files, 6);
    // Three archives: a.txt, imgdata.dll and sub/deeper/b.bin.
    EXPECT_EQ(result.archives, 3);
  }

  // temp_ is declared first so that it exists before source_ and out_ are built from it;
  // reordering these members would use it before construction.
  test::TempFolder temp_;
  // Both paths end in a slash so that a manifest File can be appended directly.
  const std::string source_ = temp_ / "game/";
  const std::string out_ = temp_ / "out/";
};

TEST_F(PublishedSample, ManifestListsEveryFileInPathOrderWithItsDigestAndDownloadSize) {
  const std::vector<TManifestEntry> entries = test::PublishedEntries(out_);
  ASSERT_EQ(entries.size(), Sample().size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const SampleFile& sample = Sample()[i];
    SCOPED_TRACE(sample.tree_file.path);
    EXPECT_EQ(entries[i].File, sample.file);
    EXPECT_EQ(entries[i].Hash, Md5Text(sample.tree_file.content));
    EXPECT_EQ(entries[i].IsZip, sample.zipped);
    // The served file is the archive when the entry is zipped. Size must match that file, not the
    // original.
    const std::string served = out_ + sample.file + (sample.zipped ? ".zip" : "");
    EXPECT_EQ(entries[i].Size, static_cast<int64_t>(std::filesystem::file_size(NativeFilePath(served))));
  }
}

TEST_F(PublishedSample, ArchivesHoldJustTheFileUnderItsNameInUtf8AndCopiesEqualTheOriginals) {
  for (const TManifestEntry& entry : test::PublishedEntries(out_)) {
    const SampleFile* sample = nullptr;
    // The last candidate with a matching File wins; sample names are distinct, so at most one
    // matches.
    for (const SampleFile& candidate : Sample()) sample = candidate.file == entry.File ? &candidate : sample;
    ASSERT_NE(sample, nullptr) << entry.File;
    SCOPED_TRACE(sample->tree_file.path);
    // Exactly one of the archive or the plain copy is published for each entry, never both.
    EXPECT_EQ(FileExists(out_ + entry.File + ".zip"), entry.IsZip);
    EXPECT_EQ(FileExists(out_ + entry.File), !entry.IsZip);
    if (!entry.IsZip) {
      EXPECT_EQ(test::ReadFile(NativePath(out_ + entry.File)), sample->tree_file.content);
      continue;
    }
    const std::unique_ptr<ZipReader> reader = ZipReader::Open(out_ + entry.File + ".zip");
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->Entries().size(), 1u);
    // The archive holds only the base name, in UTF-8, and no folders.
    EXPECT_EQ(reader->Entries()[0].raw_name, BaseNameUtf8(entry.File));
    EXPECT_NE(reader->Entries()[0].flags & zip_format::kFlagUtf8Name, 0);
    const test::TempFolder unpacked;
    // Flattening extracts by base name only, and exactly one entry must come out.
    ASSERT_EQ(reader->ExtractAll(unpacked.Path(), ZipFolders::kFlatten, {}), 1);
    const std::string content = test::ReadFile(NativePath(unpacked.Path() + FileNameOf(entry.File)));
    EXPECT_EQ(content, sample->tree_file.content);
    // The manifest Hash is the digest of the unpacked content, not of the archive.
    EXPECT_EQ(Md5Text(content), entry.Hash);
  }
}

// Serves the published tree to the launcher's own checks: every entry is fetched from it, unpacked
// where it is an archive, and verified; a second scan then finds the installation complete.
TEST_F(PublishedSample, LauncherInstallsEveryEntryAndThenFindsNothingToFetch) {
  test::Installation installation;
  TUpdateCheck& check = installation.Check();
  // The published manifest is stored and loaded as the launcher's local manifest, and records are
  // loaded before the scan.
  ASSERT_TRUE(check.StoreLocalManifest(test::ReadFile(out_ + "update.json")));
  ASSERT_TRUE(check.LoadLocalManifest());
  check.LoadRecords();
  std::vector<TLocalFileInfo> pending;
  check.ScanManifest(pending);
  ASSERT_EQ(pending.size(), Sample().size() - 1);  // the empty file is made without a download
  for (const TLocalFileInfo& item : pending) {
    SCOPED_TRACE(AnsiToUtf8(item.FileName));
    // The remote name adds .zip for archives, just as the published tree names them.
    const std::string remote = item.FileName + (item.IsZip ? ".zip" : "");
    const std::string local = installation.Folder() + remote;
    ASSERT_TRUE(CreateFolders(FolderOf(local)));
    // A copy from the published tree stands in for each download.
    ASSERT_TRUE(CopyFileOverwrite(out_ + remote, local));
    // For each pending item, Stamp holds the size of the file to be downloaded.
    EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(NativeFilePath(local))), item.Stamp);
    if (item.IsZip) {
      std::unique_ptr<ZipReader> reader = ZipReader::Open(local);
      ASSERT_NE(reader, nullptr);
      // The archive is unpacked beside itself, so the file lands at its manifest path.
      EXPECT_EQ(reader->ExtractAll(FolderOf(local), ZipFolders::kFlatten, {}), 1);
      reader.reset();  // Windows deletes no open file
      // The archive is deleted once unpacked, leaving only the installed file.
      ASSERT_TRUE(RemoveFile(local));
    }
    // Each installed file must match the hash the scan handed out for it.
    EXPECT_TRUE(check.VerifyFile(item.FileName, item.FileHash));
  }
  std::vector<TLocalFileInfo> still_pending;
  // After every entry is installed, a second scan finds nothing left to fetch.
  EXPECT_EQ(check.ScanManifest(still_pending), ScanDecision::UpToDate);
  EXPECT_TRUE(still_pending.empty());
}

// The part of an address below the base, as a path in the published tree ("/" or "\" between
// folders; a server takes repeated slashes as one).
std::string TreePathOf(const std::string& address, const std::string& base) {
  std::string path = address.substr(base.size());
  while (path.starts_with("/")) path.erase(0, 1);
  return path;
}

TEST_F(PublishedSample, EveryAddressTheLauncherFormsBelowTheBaseNamesAPublishedFile) {
  const std::string base = "http://127.0.0.1/client/";
  // The addresses cover the manifest, the package description, every entry, and the package named
  // in release.json.
  std::vector<std::string> addresses = {ManifestAddress(base, kManifestName), PackageDescriptionAddress(base)};
  for (const TManifestEntry& entry : test::PublishedEntries(out_)) {
    addresses.push_back(EntryAddress(base, entry.File, entry.IsZip));
  }
  const std::unique_ptr<TJsonBase> release = TJson::ParseDocument(test::ReadFile(out_ + "complete/release.json"));
  ASSERT_NE(JsonAs<TJsonObject>(release.get()), nullptr);
  addresses.push_back(PackageAddress(base, JsonAs<TJsonObject>(release.get())->TextByName("File")));
  for (const std::string& address : addresses) {
    // Every address must resolve to a file that exists in the output.
    EXPECT_TRUE(FileExists(out_ + TreePathOf(address, base))) << AnsiToUtf8(address);
  }
}

TEST_F(PublishedSample, FullPackageUnpacksToTheWholeTreeAndItsDescriptionMatchesIt) {
  const std::unique_ptr<TJsonBase> root = TJson::ParseDocument(test::ReadFile(out_ + "complete/release.json"));
  const TJsonObject* release = JsonAs<TJsonObject>(root.get());
  ASSERT_NE(release, nullptr);
  // The package sits in the complete folder under the name its description gives.
  const std::string package = out_ + "complete\\" + release->TextByName("File");
  EXPECT_EQ(release->TextByName("File"), "package.zip");
  EXPECT_EQ(release->TextByName("MD5"), FileMd5Text(package));
  EXPECT_EQ(SizeOf(release->ValueByName("Size")),
            static_cast<int64_t>(std::filesystem::file_size(NativeFilePath(package))));

  const std::unique_ptr<ZipReader> reader = ZipReader::Open(package);
  ASSERT_NE(reader, nullptr);
  // Every entry of the full package marks its name as UTF-8.
  for (const ZipEntry& entry : reader->Entries()) EXPECT_NE(entry.flags & zip_format::kFlagUtf8Name, 0);
  const test::TempFolder unpacked;
  // Folders are recreated here, and all six files come out, the empty one included.
  EXPECT_EQ(reader->ExtractAll(unpacked.Path(), ZipFolders::kRecreate, {}), static_cast<int32_t>(Sample().size()));
  std::map<std::string, std::string> expected;
  for (const SampleFile& sample : Sample()) expected[sample.tree_file.path] = sample.tree_file.content;
  // The unpacked package equals the sample tree path for path and byte for byte.
  EXPECT_EQ(test::ReadTree(unpacked.Path()), expected);
}

TEST_F(PublishedSample, PublishingAgainGivesTheSameBytes) {
  const std::string again = temp_ / "again/";
  PublishOptions options;
  options.package = true;
  ASSERT_TRUE(PublishTree(source_, again, options).ok());
  const std::map<std::string, std::string> first = test::ReadTree(out_);
  EXPECT_EQ(first.size(), 9u);  // three archives, three copies, the package, its description, the manifest
  // A second publish of the same source gives the same file set with identical bytes.
  EXPECT_TRUE(first == test::ReadTree(again));
}

// Files archived side by side give the tree that one thread gives, byte for byte, and report
// their progress in path order all the same.
TEST(PublishTree, TwoWorkersPublishTheBytesOneWorkerPublishes) {
  const test::TempFolder temp;
  std::vector<TreeFile> files;
  // Sixty files spread over four folders. Every third file is random and so incompressible; the
  // rest are compressible, with growing sizes.
  for (int i = 0; i < 60; ++i) {
    const std::string name = "d" + std::to_string(i % 4) + "/f" + std::to_string(i);
    files.push_back({name, i % 3 == 0 ? test::RandomBytes(5000 + static_cast<size_t>(i), static_cast<uint32_t>(i + 1))
                                      : test::CompressibleBytes(3000 + 200 * static_cast<size_t>(i))});
  }
  test::WriteTree(temp / "game", files);
  std::map<unsigned, std::map<std::string, std::string>> trees;
  std::map<unsigned, std::vector<std::string>> labels;
  for (const unsigned workers : {1u, 2u}) {
    PublishOptions options;
    options.package = true;
    options.workers = workers;
    // Labels are kept per worker count so that the order of reports can be compared between runs.
    options.OnProgress = [&labels, workers](const std::string& label, uint64_t, uint64_t) {
      labels[workers].push_back(label);
    };
    const std::string out = temp / ("out" + std::to_string(workers) + "/");
    const PublishResult result = PublishTree(temp / "game", out, options);
    ASSERT_TRUE(result.ok()) << result.problems.front();
    EXPECT_EQ(result.files, 60);
    trees[workers] = test::ReadTree(out);
  }
  EXPECT_EQ(trees[1].size(), 63u);  // every file or its archive, the package, its description, the manifest
  EXPECT_TRUE(trees[1] == trees[2]);
  // Progress labels arrive in the same order whether one or two threads do the work.
  EXPECT_EQ(labels[1], labels[2]);
}

// The full package's entries are compressed side by side ahead of the writing; a file too large
// to hold in memory is compressed in its turn by the writing thread. Any number of threads gives
// the package one thread gives.
TEST(PublishTree, ThePackageIsTheSameWithOneAndWithSeveralThreads) {
  const test::TempFolder temp;
  std::vector<TreeFile> files;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "d" + std::to_string(i % 3) + "/f" + std::to_string(i);
    files.push_back({name, i % 4 == 0 ? test::RandomBytes(2000 + static_cast<size_t>(i), static_cast<uint32_t>(i + 1))
                                      : test::CompressibleBytes(1000 + 300 * static_cast<size_t>(i))});
  }
  // One file exceeds kPreparedEntryLimit by 4096 bytes, so it takes the path where the writing
  // thread compresses it itself.
  files.push_back({"d1/large", test::CompressibleBytes(static_cast<size_t>(kPreparedEntryLimit) + 4096)});
  test::WriteTree(temp / "game", files);
  std::map<unsigned, std::string> packages;
  for (const unsigned workers : {1u, 2u, 5u}) {
    PublishOptions options;
    options.package = true;
    options.workers = workers;
    const std::string out = temp / ("out" + std::to_string(workers) + "/");
    const PublishResult result = PublishTree(temp / "game", out, options);
    ASSERT_TRUE(result.ok()) << result.problems.front();
    // Only the package is compared here; with 1, 2 and 5 threads it must be the same bytes.
    packages[workers] = test::ReadFile(out + "complete/package.zip");
  }
  EXPECT_TRUE(packages[1] == packages[2]);
  EXPECT_TRUE(packages[1] == packages[5]);
  const auto reader = ZipReader::Open(temp / "out5/complete/package.zip");
  ASSERT_TRUE(reader);
  // The package holds one entry per source file: 41 in all.
  EXPECT_EQ(reader->Entries().size(), files.size());
}

// A file gone before the package is written fails the publish with that file's name, whichever
// thread met it first.
TEST(PublishTree, AFileGoneBeforeThePackageIsNamedAsTheOneThatCannotBePacked) {
  for (const unsigned workers : {1u, 3u}) {
    // The removed file is the first, a middle one or the last, so any thread order is covered.
    for (const size_t gone : {size_t{0}, size_t{7}, size_t{19}}) {
      SCOPED_TRACE(std::to_string(workers) + " threads, file " + std::to_string(gone));
      const test::TempFolder temp;
      std::vector<TreeFile> files;
      for (int i = 0; i < 20; ++i) {
        files.push_back({"f" + std::to_string(100 + i), test::CompressibleBytes(500 + 100 * static_cast<size_t>(i))});
      }
      test::WriteTree(temp / "game", files);
      PublishOptions options;
      options.package = true;
      options.workers = workers;
      size_t reports = 0;
      options.OnProgress = [&](const std::string&, uint64_t, uint64_t) {
        // The last file of the tree is published: the package comes next.
        if (++reports == files.size()) {
          // The file is removed after it was published but before the package reads it again.
          ASSERT_TRUE(RemoveFile(temp / ("game/" + files[gone].path)));
        }
      };
      const PublishResult result = PublishTree(temp / "game", temp / "out", options);
      // Exactly one problem is reported even when several threads fail on the missing file.
      ASSERT_EQ(result.problems.size(), 1u);
      EXPECT_EQ(result.problems[0], files[gone].path + ": cannot be packed");
      // The publish fails before the manifest is written.
      EXPECT_FALSE(FileExists(temp / "out/update.json"));
    }
  }
}

TEST(PublishTree, OutputFolderInsideTheSourceIsLeftOutOfTheTree) {
  const test::TempFolder temp;
  test::WriteTree(temp.Path(), {{"game.exe", "exe"}, {"site/update.json", "[]"}, {"site/x/a.txt", "a"}});
  // The output folder site lies inside the scanned folder, and everything under it is left out of
  // the tree.
  const SourceTree tree = ScanSource(temp.Path(), temp / "site");
  EXPECT_TRUE(tree.problems.empty());
  ASSERT_EQ(tree.files.size(), 1u);
  EXPECT_EQ(tree.files[0].file, "game.exe");
}

TEST(PublishTree, PublishesIntoANewFolderInsideTheSource) {
  const test::TempFolder temp;
  test::WriteTree(temp.Path(), {{"game.exe", "exe"}});
  // The output folder does not exist yet and lies inside the source.
  ASSERT_TRUE(PublishTree(temp.Path(), temp / "site", {}).ok());
  // Only game.exe is listed, so the manifest and other output are not published into themselves.
  const std::vector<TManifestEntry> entries = test::PublishedEntries(temp / "site/");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].File, "game.exe");
}

TEST(PublishTree, FileWhoseArchiveNameIsTakenByAnotherFileIsPublishedAsItIs) {
  const test::TempFolder temp;
  // big.dat is compressible and large enough to archive, but its archive name is already a source
  // file.
  test::WriteTree(temp / "game", {{"big.dat", test::CompressibleBytes(9000)}, {"big.dat.zip", "not an archive"}});
  ASSERT_TRUE(PublishTree(temp / "game", temp / "out", {}).ok());
  const std::vector<TManifestEntry> entries = test::PublishedEntries(temp / "out/");
  ASSERT_EQ(entries.size(), 2u);
  // Entries are in path order, so entry 0 is big.dat; it is published plain at its full 9000
  // bytes.
  EXPECT_FALSE(entries[0].IsZip);
  EXPECT_EQ(entries[0].Size, 9000);
  // The file that holds the name keeps its own bytes and is not overwritten by an archive.
  EXPECT_EQ(test::ReadFile(temp / "out/big.dat.zip"), "not an archive");
}

struct ZipMinCase {
  uint64_t zip_min;
  size_t size;
  bool zipped;
};

class ZipMinTable : public ::testing::TestWithParam<ZipMinCase> {};

// Files at or above zip_min_bytes are archived only when the archive comes out smaller than the
// file.
TEST_P(ZipMinTable, FilesFromTheThresholdOnAreArchivedWhenThatIsSmaller) {
  const ZipMinCase& c = GetParam();
  const test::TempFolder temp;
  test::WriteTree(temp / "game", {{"data.txt", test::CompressibleBytes(c.size)}});
  PublishOptions options;
  options.zip_min_bytes = c.zip_min;
  ASSERT_TRUE(PublishTree(temp / "game", temp / "out", options).ok());
  const std::vector<TManifestEntry> entries = test::PublishedEntries(temp / "out/");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].IsZip, c.zipped);
  // The hash is always taken over the original bytes, whether or not the file is archived.
  EXPECT_EQ(entries[0].Hash, Md5Text(test::CompressibleBytes(c.size)));
}

// 5000 bytes at a threshold of 5000 is archived, so the threshold is inclusive. One byte more of
// threshold keeps it plain. With a threshold of 0, an empty file and a 5-byte file stay plain,
// while 400 compressible bytes are archived. 4095 bytes at the default threshold stay plain.
INSTANTIATE_TEST_SUITE_P(Thresholds, ZipMinTable,
                         ::testing::Values(ZipMinCase{5000, 5000, true}, ZipMinCase{5001, 5000, false},
                                           ZipMinCase{0, 0, false}, ZipMinCase{0, 5, false},
                                           ZipMinCase{0, 400, true}, ZipMinCase{kDefaultZipMinBytes, 4095, false}));

TEST(PublishTree, ProgressReachesEveryByteOfTheFilesAndThePackage) {
  const test::TempFolder temp;
  test::WriteTree(temp / "game", {{"a", std::string(700, 'a')}, {"b/c", std::string(300, 'c')}});
  PublishOptions options;
  options.package = true;
  std::vector<std::pair<uint64_t, uint64_t>> reports;
  options.OnProgress = [&](const std::string&, uint64_t done, uint64_t total) { reports.emplace_back(done, total); };
  ASSERT_TRUE(PublishTree(temp / "game", temp / "out", options).ok());
  // The files total 1000 bytes, and the package counts them again, making 2000. Reports come after
  // a (700), after b/c (1000), and then as the package takes in a (1700) and b/c (2000).
  const std::vector<std::pair<uint64_t, uint64_t>> expected = {{700, 2000}, {1000, 2000}, {1700, 2000}, {2000, 2000}};
  EXPECT_EQ(reports, expected);
}

}  // namespace
}  // namespace corvane
