#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/fs.h"
#include "manifest/md5_text.h"
#include "update/record_lines.h"
#include "update/update_check.h"
#include "update_check_fixture.h"

namespace corvane {
namespace {

using test::Installation;

// With stamps that match the records, neither the load nor the scan digests anything, so even
// content swapped under an unchanged stamp passes as up to date.
TEST(LoadRecords, AnUnchangedStampMeansNoDigestAtAll) {
  Installation inst;
  inst.Install("a.dat", "alpha");
  inst.Install("sub\\b.dat", "beta");
  inst.WriteRecords({{"a.dat", Md5Text("alpha")}, {"sub\\b.dat", Md5Text("beta")}});
  inst.PublishManifest({{"a.dat", Md5Text("alpha"), 5}, {"sub\\b.dat", Md5Text("beta"), 4}});
  ASSERT_TRUE(inst.Check().LoadLocalManifest());
  inst.Check().LoadRecords();
  EXPECT_EQ(inst.Check().RecordCount(), 2);
  EXPECT_FALSE(inst.Check().RecordsChanged());
  std::vector<TLocalFileInfo> pending;
  EXPECT_EQ(inst.Check().ScanManifest(pending), ScanDecision::UpToDate);
  EXPECT_TRUE(pending.empty());
  EXPECT_FALSE(inst.Check().RecordsChanged());
  // Zero here shows that both the load and the scan rested on the records alone.
  EXPECT_EQ(inst.Check().DigestCount(), 0);

  // Content edited while the stamp stays: still valid by the record, still no digest.
  const int32_t stamp = inst.Stamp("a.dat");
  // The old write time is kept so that restoring it after the rewrite leaves the stamp as it was,
  // which the next assertion checks.
  const auto written = FileLastWriteTime(inst.Folder() + "a.dat");
  inst.Install("a.dat", "tampered");
  ASSERT_TRUE(SetFileLastWriteTime(inst.Folder() + "a.dat", *written));
  ASSERT_EQ(inst.Stamp("a.dat"), stamp);
  // Reloading after the tamper still finds an equal stamp, so the changed bytes go unnoticed.
  inst.Check().LoadRecords();
  EXPECT_EQ(inst.Check().ScanManifest(pending), ScanDecision::UpToDate);
  EXPECT_EQ(inst.Check().DigestCount(), 0);
}

TEST(LoadRecords, ATouchedFileIsDigestedAgainStaysValidAndTheRecordsAreRewritten) {
  Installation inst;
  inst.Install("a.dat", "alpha");
  inst.Install("b.dat", "beta");
  inst.WriteRecords({{"a.dat", Md5Text("alpha")}, {"b.dat", Md5Text("beta")}});
  // Touching changes only the stamp, so the digest still finds the same hash as the record.
  inst.Touch("a.dat");
  const int32_t touched = inst.Stamp("a.dat");
  inst.PublishManifest({{"a.dat", Md5Text("alpha"), 5}, {"b.dat", Md5Text("beta"), 4}});
  ASSERT_TRUE(inst.Check().LoadLocalManifest());

  inst.Check().LoadRecords();
  // Only a.dat is digested at load; its record keeps the hash and takes the new stamp, which marks
  // the table changed.
  EXPECT_EQ(inst.Check().DigestCount(), 1);
  EXPECT_TRUE(inst.Check().RecordsChanged());
  ASSERT_TRUE(inst.Check().FindRecord("a.dat"));
  EXPECT_EQ(inst.Check().FindRecord("a.dat")->Stamp, touched);
  EXPECT_EQ(inst.Check().FindRecord("a.dat")->FileHash, Md5Text("alpha"));

  std::vector<TLocalFileInfo> pending;
  EXPECT_EQ(inst.Check().ScanManifest(pending), ScanDecision::UpToDate);
  // The saved text has one name=hash-stamp line per record, each ended by CRLF.
  ASSERT_TRUE(inst.Check().SaveRecords());
  EXPECT_EQ(inst.RecordFile(), "a.dat=" + Md5Text("alpha") + "-" + std::to_string(touched) + "\r\nb.dat=" +
                                   Md5Text("beta") + "-" + std::to_string(inst.Stamp("b.dat")) + "\r\n");
}

// A file changed within two seconds of its verification may keep its stamp: only a file written
// clearly before its record file rests on the record; any other is digested again.
TEST(LoadRecords, AFileNotClearlyOlderThanItsRecordIsDigestedAgain) {
  constexpr int64_t kSecond = 10'000'000;  // in 100-ns units
  struct Case {
    const char* name;
    int64_t record_after_file;  // the record file's time minus the damaged file's
    bool digested;
  };
  // The threshold is two seconds: a record exactly 2 s newer keeps the file trusted, while 1.9 s,
  // zero or a negative difference forces a digest.
  const Case cases[] = {
      {"record ten seconds later", 10 * kSecond, false},
      {"record two seconds later", 2 * kSecond, false},
      {"record 1.9 seconds later", 19 * kSecond / 10, true},
      {"record in the same moment", 0, true},
      {"file changed after the record", -kSecond, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation inst;
    inst.Install("a.dat", "alpha");
    const uint64_t file_time = FileTimeFromUnix(1700000000);  // an even second: one stamp window
    ASSERT_TRUE(SetFileLastWriteTime(inst.Folder() + "a.dat", file_time));
    // The record is built from the stamp of the first write, taken before the damage.
    inst.Install("data\\update.local", FormatRecordLine({"a.dat", Md5Text("alpha"), inst.Stamp("a.dat"), false}) + "\r\n");
    // The record file's time is the damaged write's time (file_time + 1 s) plus record_after_file,
    // so each case's difference is measured against the damaged write.
    ASSERT_TRUE(SetFileLastWriteTime(inst.Folder() + "data\\update.local", file_time + kSecond + c.record_after_file));
    // Damaged within the stamp's two seconds.
    inst.Install("a.dat", "omega");
    // Still inside the same two-second window as file_time, so the stamp equals the record's and
    // only the record file's time can show the change.
    ASSERT_TRUE(SetFileLastWriteTime(inst.Folder() + "a.dat", file_time + kSecond));
    inst.PublishManifest({{"a.dat", Md5Text("alpha"), 5}});
    ASSERT_TRUE(inst.Check().LoadLocalManifest());
    inst.Check().LoadRecords();
    EXPECT_EQ(inst.Check().DigestCount(), c.digested ? 1 : 0);
    std::vector<TLocalFileInfo> pending;
    inst.Check().ScanManifest(pending);
    // A digested file shows the damage (omega against alpha) and becomes pending, while a trusted
    // record hides it.
    EXPECT_EQ(pending.size(), c.digested ? 1u : 0u);
  }
}

TEST(LoadRecords, ReadsLenientlyAndKeepsTheFirstRecordOfAName) {
  Installation inst;
  // Lines may end in LF, CR or CRLF, and the last line in nothing. A line without a dash, a name
  // that leaves the folder and an empty hash are skipped, and names compare without regard to
  // case.
  inst.Install("data\\update.local",
               "gone.dat=1111-77\n"
               "no dash here\r"
               "A.DAT=aaaa-5\r\n"
               "a.dat=bbbb-6\r\n"
               "..\\escape.dat=cccc-1\r\n"
               "bad=-3\r\n"
               "z.dat=dddd-x");
  inst.Check().LoadRecords();
  // Three records survive: gone.dat, A.DAT (its lower-case twin comes later and loses) and z.dat.
  EXPECT_EQ(inst.Check().RecordCount(), 3);
  ASSERT_TRUE(inst.Check().FindRecord("gone.dat"));  // a missing file's record loads unchanged
  EXPECT_EQ(inst.Check().FindRecord("gone.dat")->FileHash, "1111");
  EXPECT_EQ(inst.Check().FindRecord("gone.dat")->Stamp, 77);
  ASSERT_TRUE(inst.Check().FindRecord("a.dat"));
  EXPECT_EQ(inst.Check().FindRecord("a.dat")->FileHash, "aaaa");
  // A stamp that is not a number reads as 0 instead of dropping the line.
  EXPECT_EQ(inst.Check().FindRecord("z.dat")->Stamp, 0);
  EXPECT_FALSE(inst.Check().FindRecord("..\\escape.dat"));
  EXPECT_FALSE(inst.Check().RecordsChanged());
  EXPECT_EQ(inst.Check().DigestCount(), 0);
}

TEST(LoadRecords, AMissingRecordFileIsAnEmptyTable) {
  Installation inst;
  inst.Check().LoadRecords();
  EXPECT_EQ(inst.Check().RecordCount(), 0);
  EXPECT_FALSE(inst.Check().RecordsChanged());
}

TEST(VerifyFile, RecordsWhatWasFoundAndTellsWhetherItMatches) {
  Installation inst;
  // A missing file yields false and leaves the table untouched, even against the digest of empty
  // input.
  EXPECT_FALSE(inst.Check().VerifyFile("missing.dat", Md5Text("")));
  EXPECT_FALSE(inst.Check().RecordsChanged());
  EXPECT_EQ(inst.Check().RecordCount(), 0);

  inst.Install("good.dat", "payload");
  EXPECT_TRUE(inst.Check().VerifyFile("good.dat", Md5Text("payload")));
  EXPECT_TRUE(inst.Check().RecordsChanged());
  ASSERT_TRUE(inst.Check().FindRecord("good.dat"));
  EXPECT_EQ(inst.Check().FindRecord("good.dat")->FileHash, Md5Text("payload"));
  EXPECT_EQ(inst.Check().FindRecord("good.dat")->Stamp, inst.Stamp("good.dat"));

  inst.Install("bad.dat", "broken");
  // A mismatch still records the hash actually found, not the expected one.
  EXPECT_FALSE(inst.Check().VerifyFile("bad.dat", Md5Text("payload")));
  ASSERT_TRUE(inst.Check().FindRecord("bad.dat"));
  EXPECT_EQ(inst.Check().FindRecord("bad.dat")->FileHash, Md5Text("broken"));

  // An existing record is updated in place.
  inst.Install("good.dat", "changed");
  EXPECT_FALSE(inst.Check().VerifyFile("good.dat", Md5Text("payload")));
  EXPECT_EQ(inst.Check().RecordCount(), 2);
  // Lookup ignores case, and the count stays at 2 because good.dat's record was overwritten rather
  // than added.
  EXPECT_EQ(inst.Check().FindRecord("GOOD.DAT")->FileHash, Md5Text("changed"));

  // A published empty file verifies with the digest of empty input.
  inst.Install("empty.dat", "");
  EXPECT_TRUE(inst.Check().VerifyFile("empty.dat", "d41d8cd98f00b204e9800998ecf8427e"));
  EXPECT_FALSE(inst.Check().VerifyFile("empty.dat", std::string(kZeroMd5Text)));
}

// A digest that a stop cut short says nothing about the file: its record goes, so that the next
// run digests the file instead of trusting an old or empty hash.
TEST(RecordsAfterAStop, ADigestCutShortLeavesNoRecordOfTheFile) {
  Installation inst;
  // Three read units make the digest take several pieces, so a stop can fall inside it.
  const std::string big(3 * kMd5ReadBytes, 'b');
  inst.Install("a.dat", big);
  inst.Install("b.dat", "beta");
  inst.WriteRecords({{"a.dat", Md5Text(big)}, {"b.dat", Md5Text("beta")}});
  inst.Touch("a.dat");
  inst.Host().stop_after = 1;  // the digest's second piece finds the stop
  inst.Check().LoadRecords();
  EXPECT_FALSE(inst.Check().FindRecord("a.dat"));
  EXPECT_TRUE(inst.Check().FindRecord("b.dat")) << "a record that needs no digest stays";
  EXPECT_TRUE(inst.Check().RecordsChanged());

  inst.Install("b.dat", big);
  // As with stop_after = 1 above, one more question passes and the next one, inside b.dat's
  // digest, finds the stop.
  inst.Host().stop_after = inst.Host().stop_questions + 1;
  EXPECT_FALSE(inst.Check().VerifyFile("b.dat", Md5Text(big)));
  // VerifyFile drops the existing b.dat record rather than keep its old hash.
  EXPECT_FALSE(inst.Check().FindRecord("b.dat"));
}

// The first scan after the load takes the load's look at a file; a file gone after that is
// found gone by a scan once the run says files changed, and by every later scan.
TEST(LoadRecords, AScanAfterFilesChangedOrASecondScanLooksAtEveryFileAgain) {
  Installation inst;
  inst.Install("a.dat", "alpha");
  inst.Install("b.dat", "beta");
  inst.WriteRecords({{"a.dat", Md5Text("alpha")}, {"b.dat", Md5Text("beta")}});
  inst.PublishManifest({{"a.dat", Md5Text("alpha"), 5}, {"b.dat", Md5Text("beta"), 4}});
  ASSERT_TRUE(inst.Check().LoadLocalManifest());
  inst.Check().LoadRecords();
  // b.dat disappears after LoadRecords has already looked at it.
  std::filesystem::remove(inst.Native("b.dat"));
  // FilesChanged makes the next scan look at each file again instead of reusing the load's look.
  inst.Check().FilesChanged();
  std::vector<TLocalFileInfo> pending;
  // a.dat is still valid, so only the missing b.dat is pending and its record is gone.
  EXPECT_EQ(inst.Check().ScanManifest(pending), ScanDecision::SingleFiles);
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].FileName, "b.dat");
  EXPECT_FALSE(inst.Check().FindRecord("b.dat"));

  std::filesystem::remove(inst.Native("a.dat"));
  pending.clear();
  // Without FilesChanged, this second scan still looks again; with no valid file left it wants the
  // full package and drops both records.
  EXPECT_EQ(inst.Check().ScanManifest(pending), ScanDecision::FullPackage);
  EXPECT_EQ(pending.size(), 2u);
  EXPECT_EQ(inst.Check().RecordCount(), 0);
  // Missing files are not digested, so the count stays at zero.
  EXPECT_EQ(inst.Check().DigestCount(), 0);
}

TEST(SaveRecords, ReplacesTheFileInOneStepOldestRecordFirst) {
  Installation inst;
  inst.Install("data\\update.local", "old.dat=0000-1\r\n");
  const std::string record_path = inst.Native("data\\update.local");
  // A second name for the old file: truncating and rewriting in place would change it too.
  std::filesystem::create_hard_link(record_path, inst.Outside("old-records"));
  inst.Install("b.dat", "b");
  inst.Install("a.dat", "a");
  // Verified b first, then a, and the saved file lists them in that order.
  ASSERT_TRUE(inst.Check().VerifyFile("b.dat", Md5Text("b")));
  ASSERT_TRUE(inst.Check().VerifyFile("a.dat", Md5Text("a")));
  ASSERT_TRUE(inst.Check().SaveRecords());
  EXPECT_FALSE(inst.Check().RecordsChanged());
  EXPECT_EQ(inst.RecordFile(), "b.dat=" + Md5Text("b") + "-" + std::to_string(inst.Stamp("b.dat")) + "\r\na.dat=" +
                                   Md5Text("a") + "-" + std::to_string(inst.Stamp("a.dat")) + "\r\n");
  // The hard link still shows the old text, so the record file was replaced by a new file rather
  // than rewritten in place.
  EXPECT_EQ(test::ReadFile(inst.Outside("old-records")), "old.dat=0000-1\r\n");
  // Only the record file remains in data, so no temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(inst.Native("data")), {}), 1);
}

TEST(SaveRecords, CreatesTheFolderAndReportsAFileItMayNotReplace) {
  Installation inst;
  inst.Install("a.dat", "a");
  ASSERT_TRUE(inst.Check().VerifyFile("a.dat", Md5Text("a")));
  ASSERT_TRUE(inst.Check().SaveRecords());
  EXPECT_TRUE(inst.Exists("data\\update.local"));

  // A read-only record file cannot be replaced, so the save below fails.
  ASSERT_TRUE(SetFileReadOnly(inst.Folder() + "data\\update.local"));
  const std::string before = inst.RecordFile();
  // Verifying against another hash marks the table changed, so that SaveRecords has something to
  // write.
  EXPECT_FALSE(inst.Check().VerifyFile("a.dat", "other"));
  EXPECT_FALSE(inst.Check().SaveRecords());
  // A failed save leaves the change pending and the file on disk as it was.
  EXPECT_TRUE(inst.Check().RecordsChanged());
  EXPECT_EQ(inst.RecordFile(), before);
  ASSERT_EQ(inst.Host().log.size(), 1u);
  // One message is logged in the ANSI code page, naming the path relative to the installation
  // folder.
  EXPECT_EQ(AnsiToUtf8(inst.Host().log[0]), "无法保存文件记录: data\\update.local");
}

}  // namespace
}  // namespace corvane
