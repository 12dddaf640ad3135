/*
 * Scans a source folder into the files to publish: WalkFolder collects every regular file with its
 * path parts, the list is sorted by those parts, and each file then gets its File, program path,
 * size and write time, or a problem sentence. Files with a problem are left out of tree.files, so
 * later steps see only files that passed.
 */
#include "publish/publish_source.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/codepage.h"
#include "platform/fs.h"
#include "publish/publish_names.h"
#include "zip/zip_source.h"

namespace corvane {
namespace {

namespace stdfs = std::filesystem;

struct FoundFile {
  std::vector<std::string> parts;  // file-system names, UTF-8
  stdfs::path native;
};

std::string Utf8Of(const stdfs::path& path) {
  const std::u8string text = path.u8string();
  // The bytes are copied one by one because std::u8string and std::string have different character
  // types.
  return std::string(text.begin(), text.end());
}

std::vector<std::string> PartsBelow(const stdfs::path& root, const stdfs::path& path) {
  std::vector<std::string> parts;
  for (const stdfs::path& part : path.lexically_relative(root)) parts.push_back(Utf8Of(part));
  return parts;
}

// The parts joined for messages; bytes that are not UTF-8 become replacement characters.
std::string LabelOf(const std::vector<std::string>& parts) {
  std::string label;
  for (const std::string& part : parts) {
    if (!label.empty()) label += '/';
    label += WideToUtf8(Utf8ToWide(part));
  }
  return label;
}

bool IsSkipped(const stdfs::path& folder, const stdfs::path& skipped) {
  std::error_code error;
  // An empty skipped path never matches; when equivalent fails it sets error and yields false, so
  // the folder is walked.
  return !skipped.empty() && stdfs::equivalent(folder, skipped, error);
}

// Walks the folder; every file found goes to found, everything that cannot be published to problems.
void WalkFolder(const stdfs::path& root, const stdfs::path& skipped, std::vector<FoundFile>& found,
                std::vector<std::string>& problems) {
  std::error_code error;
  stdfs::recursive_directory_iterator walk(root, error);
  // An iteration error ends the walk and is reported once below; files found before it are kept.
  for (; !error && walk != stdfs::recursive_directory_iterator(); walk.increment(error)) {
    const stdfs::directory_entry& entry = *walk;
    std::vector<std::string> parts = PartsBelow(root, entry.path());
    std::error_code kind_error;
    // kind_error is not checked: an entry whose kind cannot be read is neither a directory nor a
    // regular file, so it lands in the last branch and is reported.
    if (entry.is_directory(kind_error)) {
      // The iterator is made without follow_directory_symlink, so a linked folder is not entered
      // and only needs reporting.
      if (entry.is_symlink(kind_error)) {
        problems.push_back(LabelOf(parts) + ": is a link to a folder, which is not followed");
      } else if (IsSkipped(entry.path(), skipped)) {
        walk.disable_recursion_pending();
      }
    } else if (entry.is_regular_file(kind_error)) {
      found.push_back(FoundFile{std::move(parts), entry.path()});
    } else {
      problems.push_back(LabelOf(parts) + ": is neither a file nor a folder");
    }
  }
  if (error) problems.push_back(Utf8Of(root) + ": cannot be read completely: " + error.message());
}

}  // namespace

SourceTree ScanSource(std::string_view source_folder, std::string_view skipped_folder) {
  SourceTree tree;
  const stdfs::path root = NativeFilePath(source_folder);
  const stdfs::path skipped = skipped_folder.empty() ? stdfs::path() : NativeFilePath(skipped_folder);
  std::vector<FoundFile> found;
  WalkFolder(root, skipped, found, tree.problems);
  // Comparing part lists orders folder by folder: {"a","z"} sorts before {"a b"}, though the
  // joined "a/z" would sort after "a b".
  std::sort(found.begin(), found.end(), [](const FoundFile& a, const FoundFile& b) { return a.parts < b.parts; });
  const std::string folder = FolderPrefix(source_folder);
  for (const FoundFile& item : found) {
    std::string problem;
    SourceFile source;
    source.label = LabelOf(item.parts);
    source.file = PublishedFileName(item.parts, problem);
    if (!problem.empty()) {
      tree.problems.push_back(source.label + ": " + problem);
      continue;
    }
    source.path = folder + source.file;
    std::error_code error;
    source.size = stdfs::file_size(item.native, error);
    const std::optional<uint64_t> write_time = FileLastWriteTime(source.path);
    if (error || !write_time) {
      tree.problems.push_back(source.label + ": cannot be examined");
      continue;
    }
    source.write_time = *write_time;
    tree.files.push_back(std::move(source));
  }
  return tree;
}

std::string FolderPrefix(std::string_view folder) {
  std::string text(folder);
  // A separator is added only when FileNameOf finds a last name, so a folder already ending in one
  // gets no second, and an empty folder stays empty.
  if (!text.empty() && !FileNameOf(text).empty()) text += '\\';
  return text;
}

}  // namespace corvane
