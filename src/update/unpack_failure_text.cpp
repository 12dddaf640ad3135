/*
 * Turns zip failures into code page 936 sentences for the run log: the reason an archive yielded
 * nothing, one entry's reason with its name, or an entry foreign to its archive.
 */
#include "update/unpack_failure_text.h"

#include "platform/codepage.h"

namespace corvane {
namespace {

std::string Text(std::string_view utf8) { return Utf8ToAnsi(utf8); }

// Only three results add detail: the method number, or the path that could not be written. Results
// that are not failures fall to the generic unknown-error text.
std::string ReasonOf(const ZipFailure& failure) {
  switch (failure.result) {
    case ZipEntryResult::kUnsafeName:
      return Text("文件名不安全");
    case ZipEntryResult::kEncrypted:
      return Text("文件已加密");
    case ZipEntryResult::kUnsupportedMethod:
      return Text("不支持的压缩方法 ") + std::to_string(failure.method);
    case ZipEntryResult::kCorrupt:
      return Text("数据已损坏");
    case ZipEntryResult::kTruncated:
      return Text("数据不完整");
    case ZipEntryResult::kChecksumMismatch:
      return Text("CRC 校验错误");
    case ZipEntryResult::kDiskFull:
      return Text("磁盘空间不足: ") + failure.path;
    case ZipEntryResult::kWriteFailed:
      return Text("无法写入文件: ") + failure.path;
    case ZipEntryResult::kExtracted:
    case ZipEntryResult::kFolder:
    case ZipEntryResult::kSkipped:
    case ZipEntryResult::kStopped:
      break;
  }
  return Text("未知错误");
}

}  // namespace

std::string UnpackFailureText(const ZipReader* reader) {
  if (reader == nullptr) return Text("不是完整的 ZIP 压缩包（已截断或损坏）");
  // No first failure means no entry failed, reported as an archive without files.
  if (!reader->FirstFailure()) return Text("压缩包中没有文件");
  return EntryFailureText(*reader->FirstFailure());
}

// The entry name is appended in parentheses without Utf8ToAnsi.
std::string EntryFailureText(const ZipFailure& failure) { return ReasonOf(failure) + " (" + failure.entry_name + ")"; }

std::string ForeignEntryText(const std::string& entry_name) { return Text("压缩包中有不属于该文件的内容: ") + entry_name; }

}  // namespace corvane
