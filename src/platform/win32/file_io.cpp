/*
 * Win32 file access: PositionedFile writes at explicit offsets, SequentialFile reads front to
 * back, and two free functions replace a file through a temporary or report its length. Both
 * classes keep their handle in a SystemHandle and record failures as text from SystemErrorText.
 * PositionedFile also records whether the failure was a full disk. Open or OpenDuplicateOf must
 * succeed before WriteAt, Flush or SyncData is used.
 */
#include "platform/file_io.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/wide_path.h"

namespace corvane {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The most one call moves; larger pieces go in several calls.
constexpr size_t kMaxPiece = 1u << 30;

// Both INVALID_HANDLE_VALUE, which CreateFileW returns on failure, and null map to kNone, so
// valid() is the single test after either call.
HANDLE Native(const SystemHandle& handle) { return reinterpret_cast<HANDLE>(handle.get()); }
SystemHandle::Native Owned(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE || handle == nullptr ? SystemHandle::kNone
                                                            : reinterpret_cast<SystemHandle::Native>(handle);
}

bool IsOutOfSpace(DWORD code) { return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL; }

}  // namespace

// Reads the system error before building any strings can change it, and always returns false so
// callers can end with ok || Failed("what").
bool PositionedFile::Failed(std::string_view what) {
  const DWORD code = ::GetLastError();
  out_of_space_ = IsOutOfSpace(code);
  error_text_ = std::string(what) + ": " + SystemErrorText(code);
  return false;
}

bool PositionedFile::Open(std::string_view path, FileOpenMode mode, bool write_through) {
  // kTruncate empties or creates the file; otherwise an existing file keeps its content and a
  // missing one is created.
  const DWORD disposition = mode == FileOpenMode::kTruncate ? CREATE_ALWAYS : OPEN_ALWAYS;
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | (write_through ? FILE_FLAG_WRITE_THROUGH : 0);
  file_.reset(Owned(::CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, disposition, flags, nullptr)));
  return file_.valid() || Failed("open");
}

bool PositionedFile::WriteAt(const void* bytes, size_t length, int64_t offset) {
  // The offset goes to the system as unsigned, so a negative one is refused up front as an invalid
  // parameter.
  if (offset < 0) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return Failed("write");
  }
  const char* next = static_cast<const char*>(bytes);
  while (length > 0) {
    OVERLAPPED at{};
    // Each pass names its own position: for offset 0x100000010 the low word is 0x10 and the high
    // word is 1.
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    DWORD put = 0;
    if (!::WriteFile(Native(file_), next, static_cast<DWORD>(std::min(length, kMaxPiece)), &put, &at)) {
      return Failed("write");
    }
    // A write that moves nothing would loop forever, so it is reported as a write fault instead.
    if (put == 0) {
      ::SetLastError(ERROR_WRITE_FAULT);
      return Failed("write");
    }
    next += put;
    length -= put;
    offset += put;
  }
  return true;
}

bool PositionedFile::Flush() { return ::FlushFileBuffers(Native(file_)) || Failed("flush"); }

bool PositionedFile::OpenDuplicateOf(const PositionedFile& other) {
  HANDLE copy = nullptr;
  const HANDLE self = ::GetCurrentProcess();
  // On any failure this object is left closed rather than keeping its earlier handle.
  if (!other.file_.valid() || !::DuplicateHandle(self, Native(other.file_), self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    file_.reset();
    return Failed("duplicate");
  }
  file_.reset(Owned(copy));
  return true;
}

// Does the same flush as Flush but is const: the outcome goes out through out_of_space and the
// returned text, which is empty on success.
std::string PositionedFile::SyncData(bool& out_of_space) const {
  out_of_space = false;
  if (::FlushFileBuffers(Native(file_))) return {};
  const DWORD code = ::GetLastError();
  out_of_space = IsOutOfSpace(code);
  return "flush: " + SystemErrorText(code);
}

bool ReplaceFileContentThrough(std::string_view path, std::string_view temp_path, std::string_view content,
                               Durability durability) {
  const std::wstring temp = WidePath(temp_path);
  bool ok = false;
  {
    const SystemHandle out(
        Owned(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)));
    if (!out.valid()) return false;
    size_t done = 0;
    while (done < content.size()) {
      DWORD put = 0;
      const DWORD piece = static_cast<DWORD>(std::min(content.size() - done, kMaxPiece));
      if (!::WriteFile(Native(out), content.data() + done, piece, &put, nullptr) || put == 0) break;
      done += put;
    }
    // A short write leaves done below the size, and kUnsynced skips the flush. The handle closes
    // at the end of this scope, before the move.
    ok = done == content.size() && (durability == Durability::kUnsynced || ::FlushFileBuffers(Native(out)));
  }
  ok = ok && ::MoveFileExW(temp.c_str(), WidePath(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  // Once the temporary exists, any failure removes it, so no half-written file stays beside the
  // target.
  if (!ok) ::DeleteFileW(temp.c_str());
  return ok;
}

std::optional<int64_t> FileLength(std::string_view path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  return static_cast<int64_t>(static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
}

bool SequentialFile::Open(std::string_view path) {
  file_.reset(Owned(::CreateFileW(WidePath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr)));
  if (!file_.valid()) error_text_ = SystemErrorText(::GetLastError());
  return file_.valid();
}

int64_t SequentialFile::Read(void* destination, size_t size) {
  DWORD got = 0;
  // Returns the bytes read, at most 1 GiB per call and 0 at end of file, or -1 with error_text_
  // set.
  if (!::ReadFile(Native(file_), destination, static_cast<DWORD>(std::min(size, kMaxPiece)), &got, nullptr)) {
    error_text_ = SystemErrorText(::GetLastError());
    return -1;
  }
  return got;
}

}  // namespace corvane
