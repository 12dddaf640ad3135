// A check run's manifest tree and record table taken over by the fetching run after it: taken
// only while they stand for what is stored, and then giving what a fresh read gives.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "json/json_parser.h"
#include "manifest/md5_text.h"
#include "platform/fs.h"
#include "update/update_check.h"
#include "update_check_fixture.h"

namespace corvane {
namespace {

using test::Installation;
using test::ManifestItem;
using test::ManifestJson;
using test::RecordingHost;

constexpr const char* kRecordFile = "data\\update.local";
const std::vector<std::string> kFiles = {"a.dat", "sub\\b.dat", "sub\\c.dat", "d.dat"};

std::string ContentOf(const std::string& file) { return "content of " + file; }

std::vector<ManifestItem> Items() {
  std::vector<ManifestItem> items;
  for (const std::string& file : kFiles) {
    items.push_back({file, Md5Text(ContentOf(file)), static_cast<int64_t>(ContentOf(file).size())});
  }
  return items;
}

// An installation whose files all have records from an earlier run.
void InstallAll(Installation& inst) {
  std::vector<std::pair<std::string, std::string>> records;
  for (const std::string& file : kFiles) {
    inst.Install(file, ContentOf(file));
    records.emplace_back(file, Md5Text(ContentOf(file)));
  }
  inst.WriteRecords(records);
}

// The start of a run as the update run does it: the fetched manifest stored with its checked
// tree (the earlier one when given), loaded again, and the records loaded.
void StartRun(TUpdateCheck& check, const std::string& body, std::unique_ptr<TJsonBase> earlier_tree = nullptr) {
  std::unique_ptr<TJsonBase> tree = earlier_tree ? std::move(earlier_tree) : TJson::ParseDocument(body);
  ASSERT_TRUE(check.StoreLocalManifest(body, std::move(tree)));
  ASSERT_TRUE(check.LoadLocalManifest());
  check.LoadRecords();
}

// A whole check run as the update run does it, and what it hands over.
std::unique_ptr<TCheckedInstallation> CheckRun(TUpdateCheck& check, const std::string& body) {
  StartRun(check, body);
  std::vector<TLocalFileInfo> pending;
  check.ScanManifest(pending);
  if (check.RecordsChanged()) {
    EXPECT_TRUE(check.SaveRecords());
  }
  return check.HandOver();
}

// What a loaded record table holds, as far as a run can see it.
struct Loaded {
  int count = 0;
  std::vector<std::optional<std::pair<std::string, int64_t>>> records;  // hash and stamp per file
  int digests = 0;
  bool changed = false;
  std::vector<std::string> pending;

  bool operator==(const Loaded&) const = default;
};

Loaded LoadedBy(TUpdateCheck& check) {
  Loaded loaded;
  loaded.count = check.RecordCount();
  for (const std::string& file : kFiles) {
    const std::optional<TLocalFileInfo> record = check.FindRecord(file);
    loaded.records.push_back(record ? std::optional(std::pair(record->FileHash, record->Stamp)) : std::nullopt);
  }
  loaded.digests = check.DigestCount();
  loaded.changed = check.RecordsChanged();
  std::vector<TLocalFileInfo> pending;
  check.ScanManifest(pending);
  for (const TLocalFileInfo& entry : pending) loaded.pending.push_back(entry.FileName);
  return loaded;
}

TEST(CheckHandover, TheFetchingRunTakesWhatStillHoldsAndLoadsAsAFreshReadWould) {
  struct Case {
    const char* name;
    // What happens to the installation or the server between the check run and the fetching run.
    void (*between)(Installation& inst, std::string& body);
    bool manifest_taken;
  };
  const Case cases[] = {
      {"nothing changed", [](Installation&, std::string&) {}, true},
      {"a file touched: digested again as a fresh read would",
       [](Installation& inst, std::string&) { inst.Touch("sub\\b.dat", 1262304000); }, true},
      {"a file damaged with its stamp moved: found as a fresh read would",
       [](Installation& inst, std::string&) {
         inst.Install("d.dat", "damaged");
         inst.Touch("d.dat", 1262304000);
       },
       true},
      {"a file removed", [](Installation& inst, std::string&) { RemoveFile(inst.Folder() + "a.dat"); }, true},
      {"another manifest published",
       [](Installation&, std::string& body) {
         std::vector<ManifestItem> items = Items();
         items[1].hash = Md5Text("new content");
         body = ManifestJson(items);
       },
       false},
      {"the record file rewritten",
       [](Installation& inst, std::string&) {
         inst.Install(kRecordFile, inst.RecordFile() + "extra.dat=" + Md5Text("x") + "-1\r\n");
       },
       true},
      {"the record file written again at another time, same size",
       [](Installation& inst, std::string&) {
         const std::string path = inst.Folder() + kRecordFile;
         ASSERT_TRUE(SetFileLastWriteTime(path, *FileLastWriteTime(path) + 30'000'000));
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation inst;
    InstallAll(inst);
    // The check finds c.dat damaged, so that its run removes the record and saves the table.
    inst.Install("sub\\c.dat", "damaged");
    inst.Touch("sub\\c.dat", 1262304000);
    std::string body = ManifestJson(Items());
    std::unique_ptr<TCheckedInstallation> handed = CheckRun(inst.Check(), body);
    ASSERT_NE(handed, nullptr);
    ASSERT_NE(handed->manifest, nullptr);
    ASSERT_NE(handed->records, nullptr);
    c.between(inst, body);

    RecordingHost fresh_host;
    TUpdateCheck fresh(inst.Folder(), kRecordFile, fresh_host);
    StartRun(fresh, body);
    const Loaded expected = LoadedBy(fresh);

    RecordingHost host;
    TUpdateCheck taking(inst.Folder(), kRecordFile, host);
    const auto earlier = std::shared_ptr<TCheckedInstallation>(std::move(handed));
    taking.TakeOver(earlier);
    std::unique_ptr<TJsonBase> tree = taking.TakeEarlierManifest(body);
    EXPECT_EQ(tree != nullptr, c.manifest_taken);
    StartRun(taking, body, std::move(tree));
    EXPECT_EQ(earlier->records, nullptr) << "taken or dropped, never left for later";
    EXPECT_EQ(LoadedBy(taking), expected);
    EXPECT_TRUE(taking.ManifestChecked());
    EXPECT_EQ(taking.Manifest()->ElementCount(), 4);
    EXPECT_EQ(fresh_host.log, host.log);
  }
}

// The table is taken only while the record file is as it was: the taking run's first load shows
// whether it read the file, by a record that only the file has.
TEST(CheckHandover, RecordsAreTakenOnlyFromAnUnchangedRecordFile) {
  struct Case {
    const char* name;
    bool rewrite;
    bool taken;
  };
  const Case cases[] = {{"unchanged", false, true}, {"rewritten", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation inst;
    InstallAll(inst);
    const std::string body = ManifestJson(Items());
    std::unique_ptr<TCheckedInstallation> handed = CheckRun(inst.Check(), body);
    ASSERT_NE(handed, nullptr);
    // One more record in the table than in the file: only a taken table has it.
    handed->records->Add("only.dat", Md5Text("x"), 1);
    if (c.rewrite) inst.Install(kRecordFile, inst.RecordFile() + "\r\n");
    RecordingHost host;
    TUpdateCheck taking(inst.Folder(), kRecordFile, host);
    taking.TakeOver(std::shared_ptr<TCheckedInstallation>(std::move(handed)));
    StartRun(taking, body);
    EXPECT_EQ(taking.FindRecord("only.dat").has_value(), c.taken);
  }
}

TEST(CheckHandover, NothingIsHandedOverThatDoesNotStandForWhatIsStored) {
  struct Case {
    const char* name;
    void (*run)(Installation& inst);
  };
  const Case cases[] = {
      {"the local manifest edited after it was stored",
       [](Installation& inst) {
         const std::string body = ManifestJson(Items());
         ASSERT_TRUE(inst.Check().StoreLocalManifest(body, TJson::ParseDocument(body)));
         inst.Install("data\\update.json", body + "\r\n");  // the same entries, other bytes
         ASSERT_TRUE(inst.Check().LoadLocalManifest());
         inst.Check().LoadRecords();
       }},
      {"records changed and not saved",
       [](Installation& inst) {
         inst.Install("a.dat", "damaged");
         inst.Touch("a.dat", 1262304000);
         StartRun(inst.Check(), ManifestJson(Items()));
         std::vector<TLocalFileInfo> pending;
         inst.Check().ScanManifest(pending);
         ASSERT_TRUE(inst.Check().RecordsChanged());
       }},
      {"a saved record whose line reads back as another",
       [](Installation& inst) {
         // A name with "=" is saved, but its line reads back under another name.
         std::vector<ManifestItem> items = Items();
         items.push_back({"x=y.dat", Md5Text("xy"), 2});
         inst.Install("x=y.dat", "xy");
         StartRun(inst.Check(), ManifestJson(items));
         std::vector<TLocalFileInfo> pending;
         inst.Check().ScanManifest(pending);
         ASSERT_TRUE(inst.Check().FindRecord("x=y.dat"));
         ASSERT_TRUE(inst.Check().SaveRecords());
       }},
      {"no record file", [](Installation& inst) {
         RemoveFile(inst.Folder() + kRecordFile);
         StartRun(inst.Check(), ManifestJson(Items()));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation inst;
    InstallAll(inst);
    c.run(inst);
    EXPECT_EQ(inst.Check().HandOver(), nullptr);
  }
}

TEST(CheckHandover, AnotherInstallationsFindingsAreIgnored) {
  Installation inst;
  InstallAll(inst);
  const std::string body = ManifestJson(Items());
  std::unique_ptr<TCheckedInstallation> handed = CheckRun(inst.Check(), body);
  ASSERT_NE(handed, nullptr);
  struct Case {
    const char* name;
    std::string folder;
    std::string record_file;
  };
  const Case cases[] = {{"another record file", inst.Folder(), "data\\update7.local"},
                        {"another folder", inst.Folder() + "sub\\", kRecordFile}};
  const auto earlier = std::shared_ptr<TCheckedInstallation>(std::move(handed));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost host;
    TUpdateCheck other(c.folder, c.record_file, host);
    other.TakeOver(earlier);
    EXPECT_EQ(other.TakeEarlierManifest(body), nullptr);
    EXPECT_NE(earlier->manifest, nullptr);
  }
}

// A fetching run that fetched the very bytes the check run before it stored leaves the copy as it
// is (only its write time would change); whatever else it fetched or found is written as before.
TEST(CheckHandover, TheManifestCopyIsRewrittenOnlyWhenItWouldChange) {
  static const uint64_t kMovedBack = FileTimeFromUnix(1262304000);
  struct Case {
    const char* name;
    bool handed_over;
    // What happens to the copy or the server between the check run and the fetching run.
    void (*between)(Installation& inst, std::string& body);
    bool stored;
    bool rewritten;
  };
  const Case cases[] = {
      {"the same bytes", true, [](Installation&, std::string&) {}, true, false},
      {"no check run before", false, [](Installation&, std::string&) {}, true, true},
      {"another manifest published", true,
       [](Installation&, std::string& body) {
         std::vector<ManifestItem> items = Items();
         items[1].hash = Md5Text("new content");
         body = ManifestJson(items);
       },
       true, true},
      {"the copy edited to other bytes of the same size and write time", true,
       [](Installation& inst, std::string& body) {
         std::string edited = body;
         edited.back() = ' ';
         inst.Install("data\\update.json", edited);
         ASSERT_TRUE(SetFileLastWriteTime(inst.Folder() + "data\\update.json", kMovedBack));
       },
       true, true},
      {"the copy removed", true,
       [](Installation& inst, std::string&) { RemoveFile(inst.Folder() + "data\\update.json"); }, true, true},
      {"the copy made read-only: it cannot be replaced", true,
       [](Installation& inst, std::string&) { SetFileReadOnly(inst.Folder() + "data\\update.json"); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation inst;
    InstallAll(inst);
    std::string body = ManifestJson(Items());
    std::unique_ptr<TCheckedInstallation> handed = CheckRun(inst.Check(), body);
    ASSERT_NE(handed, nullptr);
    const std::string copy = inst.Folder() + "data\\update.json";
    ASSERT_TRUE(SetFileLastWriteTime(copy, kMovedBack));
    c.between(inst, body);

    RecordingHost host;
    TUpdateCheck taking(inst.Folder(), kRecordFile, host);
    if (c.handed_over) taking.TakeOver(std::shared_ptr<TCheckedInstallation>(std::move(handed)));
    std::unique_ptr<TJsonBase> tree = taking.TakeEarlierManifest(body);
    if (!tree) tree = TJson::ParseDocument(body);
    EXPECT_EQ(taking.StoreLocalManifest(body, std::move(tree)), c.stored);
    EXPECT_EQ(FileLastWriteTime(copy) != kMovedBack, c.rewritten);
    if (c.stored) {
      EXPECT_EQ(inst.Content("data\\update.json"), body);
      ASSERT_TRUE(taking.LoadLocalManifest());
      EXPECT_TRUE(taking.ManifestChecked());
      EXPECT_EQ(taking.Manifest()->ElementCount(), 4);
    }
    ResetFileAttributes(copy);
  }
}

}  // namespace
}  // namespace corvane
