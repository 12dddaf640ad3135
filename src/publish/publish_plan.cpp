/*
 * Plans a publish in one pass over the scanned files: each File is folded once, name clashes are
 * collected, then every file is checked against reserved names and given one zip choice, so
 * plan.zip[i] belongs to files[i]. Problems never stop the planning, so one run reports all of
 * them.
 */
#include "publish/publish_plan.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>

#include "platform/codepage.h"
#include "publish/publish_names.h"
#include "manifest/update_addresses.h"

namespace corvane {
namespace {

// The launcher unpacks these only from an archive: the first is loaded by the running launcher,
// the other two are released by ending the client shell before unpacking.
constexpr std::array<std::string_view, 3> kArchivedOnly = {"imgdata.dll", "ZeriVureri.dll", "ZeriVureriShell.dll"};

// An exact, case-sensitive match on the whole File, so only a top-level file spelled just so is
// held to archives.
bool IsArchivedOnly(std::string_view file) {
  for (std::string_view name : kArchivedOnly) {
    if (file == name) return true;
  }
  return false;
}

bool IsRecordFileName(std::u16string_view folded) {
  constexpr std::u16string_view kPrefix = u"data\\update";
  constexpr std::u16string_view kSuffix = u".local";
  if (!folded.starts_with(kPrefix) || !folded.ends_with(kSuffix) || folded.size() < kPrefix.size() + kSuffix.size()) {
    return false;
  }
  std::u16string_view id = folded.substr(kPrefix.size(), folded.size() - kPrefix.size() - kSuffix.size());
  if (id.starts_with(u'-')) id.remove_prefix(1);
  return id.find_first_not_of(u"0123456789") == std::u16string_view::npos;
}

// Why the name is taken by something else than a file of the tree, or "".
std::string ReservedNameProblem(const std::u16string& folded, bool package) {
  static const std::u16string manifest = AnsiToWide(kManifestName);
  static const std::u16string package_folder = AnsiToWide(kPackageFolderName);
  static const std::u16string package_file = AnsiToWide(kPackageFileName);
  if (folded == manifest) return "is the name of the published manifest";
  if (folded == package_folder || folded.starts_with(package_folder + u'\\')) {
    return "lies in the folder of the full package";
  }
  // The package name only collides when a package is being written.
  if (package && folded == package_file) return "is the name the launcher downloads the full package under";
  if (folded == u"data\\update.json" || IsRecordFileName(folded) || folded == u"errorlog.txt" ||
      folded == u"gameclient.ini") {
    return "is written by the launcher itself on every update, so it would be fetched again and again";
  }
  return {};
}

// Names equal but for letter case, and a file whose name is also a folder of another file.
void CheckDistinctNames(const std::vector<SourceFile>& files, const std::vector<std::u16string>& folded,
                        std::vector<std::string>& problems) {
  std::map<std::u16string, size_t> file_of;
  std::map<std::u16string, size_t> folder_of;
  for (size_t i = 0; i < files.size(); ++i) {
    // emplace keeps the first index, so every later file with the same folded name is reported
    // against the first one.
    const auto [at, added] = file_of.emplace(folded[i], i);
    if (!added) problems.push_back(files[i].label + ": is the same file on Windows as " + files[at->second].label);
    // Each backslash ends a folder prefix: "a\b\c.txt" records "a" and "a\b", each held by the
    // first file that has it.
    for (size_t end = folded[i].find(u'\\'); end != std::u16string::npos; end = folded[i].find(u'\\', end + 1)) {
      folder_of.emplace(folded[i].substr(0, end), i);
    }
  }
  // folder_of keeps one file per folder, so a file that is also a folder is reported once, naming
  // only the first file below it.
  for (const auto& [name, i] : folder_of) {
    const auto file = file_of.find(name);
    if (file != file_of.end()) {
      problems.push_back(files[file->second].label + ": is a file, but on Windows also the folder of " + files[i].label);
    }
  }
}

}  // namespace

PublishPlan PlanPublish(const std::vector<SourceFile>& files, uint64_t zip_min_bytes, bool package) {
  PublishPlan plan;
  std::vector<std::u16string> folded;
  for (const SourceFile& file : files) folded.push_back(FoldedName(file.file));
  const std::set<std::u16string> names(folded.begin(), folded.end());
  CheckDistinctNames(files, folded, plan.problems);
  for (size_t i = 0; i < files.size(); ++i) {
    const SourceFile& file = files[i];
    if (const std::string problem = ReservedNameProblem(folded[i], package); !problem.empty()) {
      plan.problems.push_back(file.label + ": " + problem);
    }
    // When "x.dat.zip" is itself a file of the tree, "x.dat" cannot get an archive beside it.
    const bool archive_name_taken = names.contains(folded[i] + u".zip");
    if (IsArchivedOnly(file.file)) {
      if (archive_name_taken) {
        plan.problems.push_back(file.label + ": must be published as an archive, whose name " + file.label +
                                ".zip the tree holds as a file of its own");
      }
      plan.zip.push_back(ZipChoice::kAlways);
    } else if (archive_name_taken || file.size < zip_min_bytes) {
      plan.zip.push_back(ZipChoice::kNever);
    } else {
      plan.zip.push_back(ZipChoice::kWhenSmaller);
    }
  }
  // The empty-tree message is only added when no other problem already explains the result.
  if (files.empty() && plan.problems.empty()) plan.problems.push_back("the folder holds no file to publish");
  return plan;
}

}  // namespace corvane
