/*
 * Publishes a source folder into an empty output folder. PublishTree checks both folders, scans
 * and plans the tree, then PublishFiles copies or archives each file on worker threads, optionally
 * builds the full package, checks that no source changed and writes the manifest last. Outcomes
 * return in path order on the calling thread, so manifest entries keep the scan order, and the
 * first failed file stops any further file from starting.
 */
#include "publish/publish_tree.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "json/json_parser.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "manifest/md5_text.h"
#include "publish/package_entries.h"
#include "publish/publish_documents.h"
#include "publish/publish_plan.h"
#include "publish/publish_source.h"
#include "manifest/update_addresses.h"
#include "zip/zip_writer.h"
#include "zip/zip_source.h"

namespace corvane {
namespace {

namespace stdfs = std::filesystem;

// zlib's default: on a sample game level 9 took 2.2 times as long for archives 0.08 % smaller.
constexpr int kArchiveLevel = 6;

// Any file's size fits the documents' signed 64-bit sizes, as the system's file offsets are
// signed 64-bit numbers too.
std::optional<uint64_t> SizeOfFile(const std::string& path) {
  std::error_code error;
  const uint64_t size = stdfs::file_size(NativeFilePath(path), error);
  if (error) return std::nullopt;
  return size;
}

// "" when out_folder can take the tree: missing (then created) or an empty folder.
std::string OutputFolderProblem(std::string_view out_folder) {
  const stdfs::path native = NativeFilePath(out_folder);
  std::error_code error;
  const stdfs::file_status status = stdfs::status(native, error);
  if (stdfs::exists(status)) {
    if (!stdfs::is_directory(status)) return "exists and is not a folder";
    // is_empty is reached only for an existing folder; if it fails, the folder is refused like a
    // non-empty one.
    if (!stdfs::is_empty(native, error) || error) return "is not empty; publish into a new or empty folder";
  }
  if (!CreateFolders(out_folder)) return "cannot be created";
  return {};
}

class Progress {
public:
  Progress(const PublishOptions& options, uint64_t total) : options_(options), total_(total) {}
  void Add(const std::string& label, uint64_t bytes) {
    done_ += bytes;
    // Add runs only on the calling thread, from the publishing and packing callbacks, so done_
    // needs no lock.
    if (options_.OnProgress) options_.OnProgress(label, done_, total_);
  }

private:
  const PublishOptions& options_;
  const uint64_t total_;
  uint64_t done_ = 0;
};

std::unique_ptr<ZipWriter> CreateArchive(const std::string& path) {
  ZipWriter::Options options;
  options.level = kArchiveLevel;
  return ZipWriter::Create(path, options);
}

// The archive holding just the file, under its own name; the archive's size.
std::optional<uint64_t> WriteEntryArchive(const SourceFile& source, const std::string& archive_path) {
  const std::unique_ptr<ZipWriter> writer = CreateArchive(archive_path);
  // The single entry takes the file's last name: "data\map.bin" is stored as "map.bin" inside
  // "data\map.bin.zip".
  if (!writer || !writer->AddFile(source.path, FileNameOf(source.file), ZipMethod::kDeflated) || !writer->Finish()) {
    return std::nullopt;
  }
  return SizeOfFile(archive_path);
}

struct PublishedFile {
  TManifestEntry entry;
  bool deflate_in_package = true;  // false once its archive turned out no smaller than the file
};

// Writes the file or its archive below out, dated like the original, since servers hand the date
// on; "" or why it failed.
std::string PublishFile(const SourceFile& source, ZipChoice zip, const std::string& out, PublishedFile& published) {
  const std::string target = out + source.file;
  if (!CreateFolders(FolderOf(target))) return "its folder cannot be created in the output";
  published.entry.File = source.file;
  if (zip != ZipChoice::kNever) {
    const std::string archive = target + ".zip";
    const std::optional<uint64_t> size = WriteEntryArchive(source, archive);
    if (!size) return "cannot be archived";
    // kAlways keeps the archive even when larger; otherwise a 1000-byte file whose archive is also
    // 1000 bytes is published plain.
    if (zip == ZipChoice::kAlways || *size < source.size) {
      published.entry.IsZip = true;
      published.entry.Size = static_cast<int64_t>(*size);
      SetFileLastWriteTime(archive, source.write_time);
    } else if (RemoveFile(archive)) {
      // The package then stores this file instead of deflating it a second time.
      published.deflate_in_package = false;
    } else {
      return "its archive, no smaller than the file, cannot be removed again";
    }
  }
  if (!published.entry.IsZip) {
    if (!CopyFileOverwrite(source.path, target)) return "cannot be copied";
    published.entry.Size = static_cast<int64_t>(source.size);
    SetFileLastWriteTime(target, source.write_time);
  }
  // The hash is of the source file, also when its archive is what is published.
  published.entry.Hash = FileMd5Text(source.path);
  if (published.entry.Hash.empty() || published.entry.Hash == kZeroMd5Text) return "cannot be read";
  return {};
}

// The full package and its description in out's package folder; "" or why it failed.
std::string WritePackage(const std::vector<SourceFile>& files, const std::vector<PublishedFile>& published,
                         const std::string& out, unsigned workers, Progress& progress, PublishResult& result) {
  const std::string folder = out + std::string(kPackageFolderName) + "\\";
  const std::string path = folder + std::string(kPackageFileName);
  if (!CreateFolders(folder)) return "the folder of the full package cannot be created";
  const std::unique_ptr<ZipWriter> writer = CreateArchive(path);
  if (!writer) return "the full package cannot be created";
  std::vector<PackageItem> items;
  items.reserve(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    // Files whose own archive was no smaller are stored uncompressed in the package.
    const ZipMethod method = published[i].deflate_in_package ? ZipMethod::kDeflated : ZipMethod::kStored;
    items.push_back({files[i].path, files[i].file, method, files[i].size});
  }
  const size_t packed = AddSideBySide(*writer, items, workers, [&](size_t i) { progress.Add(files[i].label, files[i].size); });
  // packed is the index of the first item that failed, which names the file in the message.
  if (packed < files.size()) return files[packed].label + ": cannot be packed";
  if (!writer->Finish()) return "the full package cannot be written";
  const std::optional<uint64_t> size = SizeOfFile(path);
  if (!size) return "the full package cannot be read back";
  const std::string md5 = FileMd5Text(path);
  if (md5.empty() || !ReplaceFileContent(folder + std::string(kPackageDescriptionName),
                                         ReleaseText(kPackageFileName, md5, static_cast<int64_t>(*size)))) {
    return "the description of the full package cannot be written";
  }
  result.package_bytes = static_cast<int64_t>(*size);
  return {};
}

// Files edited while they were published may not match their entries.
void CheckUnchanged(const std::vector<SourceFile>& files, std::vector<std::string>& problems) {
  for (const SourceFile& file : files) {
    // A failed read gives nullopt, which never equals a value, so an unreadable file counts as
    // changed.
    if (FileLastWriteTime(file.path) != file.write_time || SizeOfFile(file.path) != file.size) {
      problems.push_back(file.label + ": changed while it was published; publish again");
    }
  }
}

unsigned WorkersOf(const PublishOptions& options) {
  // Zero means one per hardware thread; hardware_concurrency may report 0, hence the floor of one.
  if (options.workers != 0) return options.workers;
  return std::max(1u, std::thread::hardware_concurrency());
}

// Publishes the files on that many threads of their own and hands each outcome ("" or why it
// failed) to done on the calling thread, in path order. Once done says stop, no further file is
// begun; the files already begun are finished before this returns.
void PublishSideBySide(const SourceTree& tree, const PublishPlan& plan, const std::string& out, unsigned workers,
                       std::vector<PublishedFile>& published,
                       const std::function<bool(size_t i, const std::string& problem)>& done) {
  const size_t count = tree.files.size();
  std::vector<std::optional<std::string>> outcomes(count);
  std::mutex lock;
  std::condition_variable finished;
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  const auto work = [&] {
    // next++ hands each index to exactly one thread; once stop is set, each thread ends after its
    // current file.
    for (size_t i = next++; i < count && !stop; i = next++) {
      std::string problem = PublishFile(tree.files[i], plan.zip[i], out, published[i]);
      {
        const std::lock_guard held(lock);
        outcomes[i] = std::move(problem);
      }
      finished.notify_all();
    }
  };
  // threads is declared after the shared state, so on return its jthreads are destroyed, and
  // joined, before that state goes away.
  std::vector<std::jthread> threads;
  for (unsigned w = 0; w < std::min<size_t>(workers, count); ++w) threads.emplace_back(work);
  for (size_t i = 0; i < count; ++i) {
    std::string problem;
    {
      std::unique_lock held(lock);
      // Waiting in index order means a slow early file holds back the reporting of later finished
      // ones.
      finished.wait(held, [&] { return outcomes[i].has_value(); });
      problem = *outcomes[i];
    }
    if (!done(i, problem)) {
      stop = true;
      return;
    }
  }
}

void PublishFiles(const SourceTree& tree, const PublishPlan& plan, const std::string& out,
                  const PublishOptions& options, PublishResult& result) {
  uint64_t total = 0;
  for (const SourceFile& file : tree.files) total += file.size;
  // With a package every byte is counted twice, once published and once packed: files of 10 and 30
  // bytes give a total of 80, reached 40 after publishing and 80 after packing.
  Progress progress(options, options.package ? total * 2 : total);
  std::vector<PublishedFile> published(tree.files.size());
  std::vector<TManifestEntry> entries;
  PublishSideBySide(tree, plan, out, WorkersOf(options), published, [&](size_t i, const std::string& problem) {
    const SourceFile& file = tree.files[i];
    if (!problem.empty()) {
      result.problems.push_back(file.label + ": " + problem);
      return false;
    }
    entries.push_back(published[i].entry);
    result.archives += published[i].entry.IsZip ? 1 : 0;
    result.download_bytes += static_cast<uint64_t>(published[i].entry.Size);
    progress.Add(file.label, file.size);
    return true;
  });
  if (!result.ok()) return;
  if (options.package) {
    const std::string problem = WritePackage(tree.files, published, out, WorkersOf(options), progress, result);
    if (!problem.empty()) {
      result.problems.push_back(problem);
      return;
    }
  }
  CheckUnchanged(tree.files, result.problems);
  if (!result.ok()) return;
  const std::string manifest = ManifestText(entries);
  // A manifest above the launcher's reading limit is refused rather than written.
  if (manifest.size() > TJson::kMaxDocumentBytes) {
    result.problems.push_back("the manifest would be larger than the launcher reads");
  } else if (!ReplaceFileContent(out + std::string(kManifestName), manifest)) {
    result.problems.push_back("the manifest cannot be written");
  }
  result.files = static_cast<int32_t>(entries.size());
  result.source_bytes = total;
}

}  // namespace

PublishResult PublishTree(std::string_view source_folder, std::string_view out_folder, const PublishOptions& options) {
  PublishResult result;
  if (!FolderExists(source_folder)) {
    result.problems.push_back(AnsiToUtf8(source_folder) + ": is not a folder");
    return result;
  }
  if (const std::string problem = OutputFolderProblem(out_folder); !problem.empty()) {
    result.problems.push_back(AnsiToUtf8(out_folder) + ": " + problem);
    return result;
  }
  // out_folder is the folder to skip, so an output inside the source is not published into itself.
  const SourceTree tree = ScanSource(source_folder, out_folder);
  const PublishPlan plan = PlanPublish(tree.files, options.zip_min_bytes, options.package);
  // Scan and plan problems are gathered before any file is written, so all are reported at once.
  result.problems = tree.problems;
  result.problems.insert(result.problems.end(), plan.problems.begin(), plan.problems.end());
  if (!result.ok()) return result;
  PublishFiles(tree, plan, FolderPrefix(out_folder), options, result);
  return result;
}

}  // namespace corvane
