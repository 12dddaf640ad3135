#include "update/full_package.h"

#include <memory>

#include "json/json_object.h"
#include "json/json_parser.h"
#include "net/http/download_files.h"
#include "platform/file_io.h"
#include "platform/fs.h"
#include "platform/ini_document.h"
#include "ui/message.h"
#include "manifest/manifest_check.h"
#include "manifest/manifest_entry.h"
#include "manifest/md5_text.h"
#include "manifest/safe_relative_path.h"
#include "update/unpack_failure_text.h"
#include "manifest/update_addresses.h"
#include "update/update_texts.h"
#include "update/update_thread.h"
#include "zip/zip_reader.h"

namespace corvane {

std::optional<TPackageDescription> ReadPackageDescription(std::string_view body) {
  const std::unique_ptr<TJsonBase> root = TJson::ParseDocument(body);
  if (!root) return std::nullopt;
  const TJsonObject& object = *JsonAs<TJsonObject>(root.get());
  TPackageDescription description;
  description.File = object.TextByName("File");
  description.MD5 = object.TextByName("MD5");
  description.Size = SizeOf(object.ValueByName("Size"));
  return description;
}

bool SameDigestText(std::string_view a, std::string_view b) { return !a.empty() && SameTextAscii(a, b); }

bool TUpdateThread::FetchFullPackage() {
  if (mirror_addresses_.empty()) ChooseMirrors();
  PostStatus(update_text::FetchingPackage());
  std::optional<TPackageDescription> description;
  const std::string address = NextMirrorAddress();
  const FetchedDocument fetched = FetchDocument(PackageDescriptionAddress(base_url_), address);
  if (StopRequested()) return false;
  if (fetched.ok && Signed() && !ReleaseVouchedFor(fetched.body, address)) return false;
  if (fetched.ok) description = ReadPackageDescription(fetched.body);
  if (!description) {
    LogLine(update_text::NoPackageLog());
    return false;
  }
  // The description comes from outside: a package may only land inside the launcher folder.
  if (!IsSafeRelativePath(description->File)) {
    LogLine(update_text::RefusedPackagePathLog(description->File));
    return false;
  }
  // A negative size would let any length through, and a digest that is no digest matches nothing.
  if (description->Size < 0 || !IsDigestText(description->MD5)) {
    LogLine(update_text::InvalidPackageDescriptionLog(description->Size));
    return false;
  }
  PostTotalProgress(0, description->Size);
  const std::string local = check_.LauncherFolder() + description->File;
  // A package already on disk is unpacked; the caller then fetches whatever is still missing.
  // Under a signature only the package its description names is opened at all.
  if (FileExists(local) && (!Signed() || PackageMatches(local, *description)) && UnpackPackage(local)) return false;
  if (StopRequested()) return false;
  PostStatus(update_text::DownloadingFile(FileNameOf(description->File)));
  package_path_ = local;
  RemoveStaleDownloadFiles(local);
  const OrderedLog::Group group = log_.Open();
  // Checked before it is moved into place, so a package not the one described is never opened.
  const DownloadCheck check = [this, description = *description](const std::string& path, const StopQuery&) {
    return PackageMatches(path, description) ? std::string() : update_text::PackageDigestWrong(description.File);
  };
  const DownloadEnd end = DownloadFile(PackageAddress(base_url_, description->File), FolderOf(local), description->Size,
                                       kEntryConnections, {0, description->Size}, {}, group, check);
  log_.Close(group);
  if (StopRequested()) return false;
  if (end == DownloadEnd::kRefused) {
    PostStatus(update_text::PackageDigestWrong(description->File));
    return false;
  }
  if (end == DownloadEnd::kFailed) {
    PostStatus(update_text::DownloadFileFailed(description->File));
    return false;
  }
  return FileExists(local) && UnpackPackage(local);
}

// The package's size and MD5 are the description's: checked before a downloaded package is moved
// into place, and before a signed tree's package already on disk is opened, since its entries land
// in the installation unchecked.
bool TUpdateThread::PackageMatches(const std::string& path, const TPackageDescription& description) {
  PostStatus(update_text::VerifyingDownload());
  if (FileLength(path) != description.Size) return false;
  return SameDigestText(FileMd5Text(path, [this] { return StopRequested(); }), description.MD5);
}

// Extracts every entry into the package's folder, recreating the stored folders.
bool TUpdateThread::UnpackPackage(const std::string& path) {
  ZipReports reports;
  reports.OnEntry = [this](const std::string& name, int32_t position, int32_t count) {
    if (StopRequested()) return ZipEntryAnswer::kSkip;
    PostStatus(update_text::Unpacking(FileNameOf(name), position, count));
    return ZipEntryAnswer::kExtract;
  };
  reports.OnEntryProgress = [this](int32_t percent) { PostItemProgress(percent, 100); };
  reports.OnArchiveProgress = [this](int32_t percent) { PostTotalProgress(percent, 100); };
  reports.Stopped = [this] { return StopRequested(); };
  PostStatus(update_text::UnpackingArchive(FileNameOf(path)));
  std::unique_ptr<ZipReader> reader = ZipReader::Open(path);
  const int32_t extracted = reader ? reader->ExtractAll(FolderOf(path), ZipFolders::kRecreate, reports) : 0;
  if (StopRequested()) return false;
  if (extracted == 0) {
    // The status as it always was, and why on a line of its own in the log.
    const std::string failure = UnpackFailureText(reader.get());
    LogLine(update_text::ArchiveUnpackFailed());
    LogLine(failure);
    PostStatus(update_text::ArchiveUnpackFailed());
    return false;
  }
  // Closed first: Windows deletes no file that is still open.
  reader.reset();
  RemoveFile(path);
  // The files are in place: a run cut short from here on must not fetch the package again.
  WriteUpdateNow(1);
  return true;
}

}  // namespace corvane
