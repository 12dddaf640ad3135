#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "update/statement_check.h"

namespace corvane {

// The texts an update run shows and logs, in code page 936.
namespace update_text {

std::string Checking();       // "正在检查更新..."
std::string NetworkFault();   // "[网络故障]: 域名服务器故障" (also logged)
std::string TryAgainLater();  // "，请稍候再试"
std::string Downloading(std::string_view remote, int32_t i, int32_t n);         // "正在下载: %s (%d/%d)"
std::string DownloadLog(std::string_view url);                                  // "下载：" + url
std::string Unpacking(std::string_view name, int32_t position, int32_t count);  // "解压缩: %s (%d/%d)"
std::string UnpackFailedLog(std::string_view file);                             // File + " 解压缩失败."
std::string UnpackSizeWrongLog(std::string_view file);                          // File + " 解压缩长度不正确."
std::string Verifying(std::string_view remote);                                 // "校验文件(" + remote + ")"
std::string DigestWrongLog(std::string_view file);                              // File + " MD5值不正确."
std::string FetchingPackage();                                                  // "正在下载完整包..."
std::string NoPackageLog();                                                     // "更新失败，请稍后再试"
std::string DownloadingFile(std::string_view name);                             // "下载文件: " + name
std::string DownloadFileFailed(std::string_view file);  // "下载文件: " + File + " 失败，请稍后再试"
std::string VerifyingDownload();                        // "校验下载的文件..."
std::string PackageDigestWrong(std::string_view file);  // File + " 校验错误，请稍后再试 "
std::string UnpackingArchive(std::string_view name);    // "正在解压缩: " + name
std::string ArchiveUnpackFailed();                      // "文件解压缩失败，失败，请稍后再试"

// The run's own texts for the ways a run fails.
std::string ManifestNotStored();                           // the local copy could not be written
std::string ManifestNotLoaded();                           // the local copy could not be read
std::string FilesLeftMissing(int64_t count);               // entries still missing after the passes
std::string DownloadFailed(std::string_view file, std::string_view detail);  // "下载失败: " + file + detail
std::string DiskFull(std::string_view file);                                 // "磁盘空间不足: " + file
std::string ManifestInvalid(std::string_view problem);     // "更新列表无效: " + what is wrong
std::string EntryOfWrongKind();                            // a manifest entry's key of the wrong kind
std::string RunError(std::string_view detail);             // "更新出错: " + detail
std::string OutOfMemory();
std::string SystemError(std::string_view system_words);   // the system's own message as detail
std::string InternalError();
std::string RefusedPackagePathLog(std::string_view file);  // a package "File" outside the folder
// "完整包描述无效: " and what is wrong: a release.json whose size is negative (size < 0) or
// whose MD5 is not 32 hexadecimal digits
std::string InvalidPackageDescriptionLog(int64_t size);

// Signed trees. The status of a refusal: "更新数据未签名", "更新数据签名无效", "更新数据与签名不符",
// "更新数据已过期", "更新数据版本过旧" or "完整包描述与签名不符", then "，请稍后再试".
std::string TrustFailed(TrustFailure failure);
// The refusal, the check that failed, why, and where the documents came from (sources).
std::string TrustFailedLog(TrustFailure failure, std::string_view detail, std::string_view sources);
// "update.json from URL, update.json.sig from URL, server ADDRESS" and the like.
std::string DocumentSources(std::string_view first, std::string_view second, std::string_view address);
std::string StatementAcceptedLog(int64_t version, std::string_view expires, std::string_view sources);
std::string AcceptedVersionDamagedLog(std::string_view path);
std::string AcceptedVersionNotStoredLog(std::string_view path);

}  // namespace update_text
}  // namespace corvane
