/*
 * Builds the status and log texts of an update run. Fixed phrases are written here in UTF-8 and
 * pass through Text, which converts them with Utf8ToAnsi into the code page the header names.
 * Names, paths, URLs, numbers and details from the caller are appended as they are. A refusal of
 * signed data yields two texts from the same TrustFailure: a phrase for the user and the name of
 * the failed check for the log.
 */
#include "update/update_texts.h"

#include "platform/codepage.h"

namespace corvane::update_text {
namespace {

// Only fixed phrases go through here. Arguments such as file names already arrive in the run's
// code page, so passing them through would convert them a second time.
std::string Text(std::string_view utf8) { return Utf8ToAnsi(utf8); }

// The int64_t parameters take the int32_t counts of both callers. For example, name "a.pak" with 3
// and 10 gives the prefix followed by "a.pak (3/10)".
std::string Counted(std::string_view utf8_prefix, std::string_view name, int64_t i, int64_t n) {
  return Text(utf8_prefix) + std::string(name) + " (" + std::to_string(i) + "/" + std::to_string(n) + ")";
}

}  // namespace

// TryAgainLater begins with its own comma because it is appended straight after another status, as
// ManifestNotFound does with NetworkFault.
std::string Checking() { return Text("正在检查更新..."); }
std::string NetworkFault() { return Text("[网络故障]: 域名服务器故障"); }
std::string TryAgainLater() { return Text("，请稍候再试"); }
std::string Downloading(std::string_view remote, int32_t i, int32_t n) { return Counted("正在下载: ", remote, i, n); }
std::string DownloadLog(std::string_view url) { return Text("下载：") + std::string(url); }
std::string Unpacking(std::string_view name, int32_t position, int32_t count) {
  return Counted("解压缩: ", name, position, count);
}
std::string UnpackFailedLog(std::string_view file) { return std::string(file) + Text(" 解压缩失败."); }
std::string UnpackSizeWrongLog(std::string_view file) { return std::string(file) + Text(" 解压缩长度不正确."); }
std::string Verifying(std::string_view remote) { return Text("校验文件(") + std::string(remote) + ")"; }
std::string DigestWrongLog(std::string_view file) { return std::string(file) + Text(" MD5值不正确."); }
std::string FetchingPackage() { return Text("正在下载完整包..."); }
std::string NoPackageLog() { return Text("更新失败，请稍后再试"); }
std::string DownloadingFile(std::string_view name) { return Text("下载文件: ") + std::string(name); }
std::string DownloadFileFailed(std::string_view file) {
  return Text("下载文件: ") + std::string(file) + Text(" 失败，请稍后再试");
}
std::string VerifyingDownload() { return Text("校验下载的文件..."); }
std::string PackageDigestWrong(std::string_view file) { return std::string(file) + Text(" 校验错误，请稍后再试 "); }
std::string UnpackingArchive(std::string_view name) { return Text("正在解压缩: ") + std::string(name); }
std::string ArchiveUnpackFailed() { return Text("文件解压缩失败，失败，请稍后再试"); }

// The path in these texts is written out by hand to match kLocalManifestName, so a change to one
// needs the same change to the other.
std::string ManifestNotStored() { return Text("无法保存更新列表 data\\update.json，请检查磁盘"); }
std::string ManifestNotLoaded() { return Text("无法读取更新列表 data\\update.json"); }
std::string FilesLeftMissing(int64_t count) {
  return Text("更新未完成: ") + std::to_string(count) + Text(" 个文件未能更新，请稍后再试");
}
std::string DownloadFailed(std::string_view file, std::string_view detail) {
  return Text("下载失败: ") + std::string(file) + " (" + std::string(detail) + ")";
}
std::string DiskFull(std::string_view file) { return Text("磁盘空间不足: ") + std::string(file); }
std::string ManifestInvalid(std::string_view problem) { return Text("更新列表无效: ") + std::string(problem); }
std::string EntryOfWrongKind() { return Text("某项的值类型不对"); }
std::string RunError(std::string_view detail) { return Text("更新出错: ") + std::string(detail); }
std::string OutOfMemory() { return Text("内存不足"); }
std::string SystemError(std::string_view system_words) { return Text("系统错误 (") + std::string(system_words) + ")"; }
std::string InternalError() { return Text("内部错误"); }
std::string RefusedPackagePathLog(std::string_view file) {
  return Text("拒绝越出程序目录的文件: ") + std::string(file);
}

// Only a negative size picks the size text, so -5 gives a text ending in "(-5)". Any other size,
// zero included, means the description was refused for its MD5, and the size is not shown.
std::string InvalidPackageDescriptionLog(int64_t size) {
  if (size < 0) return Text("完整包描述无效: 大小为负数 (") + std::to_string(size) + ")";
  return Text("完整包描述无效: MD5 值不是 32 位十六进制数");
}

namespace {

// kUnreadable and kBadSignature share one phrase for the user, and the log tells them apart
// through CheckName. The return after the switch covers a value outside the listed enumerators.
std::string TrustReason(TrustFailure failure) {
  switch (failure) {
    case TrustFailure::kMissing:
      return Text("更新数据未签名");
    case TrustFailure::kUnreadable:
    case TrustFailure::kBadSignature:
      return Text("更新数据签名无效");
    case TrustFailure::kManifestMismatch:
      return Text("更新数据与签名不符");
    case TrustFailure::kExpired:
      return Text("更新数据已过期");
    case TrustFailure::kRolledBack:
      return Text("更新数据版本过旧");
    case TrustFailure::kPackageMismatch:
      return Text("完整包描述与签名不符");
  }
  return Text("更新数据签名无效");
}

// These names are plain ASCII, which reads the same in code page 936, so they need no pass through
// Text.
std::string_view CheckName(TrustFailure failure) {
  switch (failure) {
    case TrustFailure::kMissing:
      return "statement present";
    case TrustFailure::kUnreadable:
      return "statement format";
    case TrustFailure::kBadSignature:
      return "signature";
    case TrustFailure::kManifestMismatch:
      return "update.json SHA-256";
    case TrustFailure::kExpired:
      return "expiry";
    case TrustFailure::kRolledBack:
      return "version";
    case TrustFailure::kPackageMismatch:
      return "complete/release.json SHA-256";
  }
  return "signature";
}

}  // namespace

std::string TrustFailed(TrustFailure failure) { return TrustReason(failure) + Text("，请稍后再试"); }

// For example, kRolledBack gives its phrase, then " [check failed: version] ", the detail, "; "
// and the sources, without the tail that TrustFailed adds.
std::string TrustFailedLog(TrustFailure failure, std::string_view detail, std::string_view sources) {
  return TrustReason(failure) + " [check failed: " + std::string(CheckName(failure)) + "] " + std::string(detail) +
         "; " + std::string(sources);
}

// An empty second is left out together with its comma, and an empty address is replaced by a
// phrase. For example, ("update.json from A", "", "") gives "update.json from A, server (the host
// of the address)".
std::string DocumentSources(std::string_view first, std::string_view second, std::string_view address) {
  std::string text = std::string(first);
  if (!second.empty()) text += ", " + std::string(second);
  return text + ", server " + (address.empty() ? std::string("(the host of the address)") : std::string(address));
}

std::string StatementAcceptedLog(int64_t version, std::string_view expires, std::string_view sources) {
  return Text("更新数据签名有效: 版本 ") + std::to_string(version) + Text(", 有效期至 ") + std::string(expires) + "; " +
         std::string(sources);
}

std::string AcceptedVersionDamagedLog(std::string_view path) {
  return Text("已接受版本的记录无法读取, 按无记录处理: ") + std::string(path);
}

std::string AcceptedVersionNotStoredLog(std::string_view path) {
  return Text("无法保存已接受的版本: ") + std::string(path);
}

}  // namespace corvane::update_text
