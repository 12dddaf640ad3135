#include "platform/owner_only_file.h"

#include <windows.h>
#include <sddl.h>

#include <memory>
#include <vector>

#include "platform/win32/wide_path.h"

namespace corvane {
namespace {

struct FreeLocal {
  void operator()(void* owned) const { ::LocalFree(owned); }
};

// A protected access list with one entry: full access for the user this process runs as, so no
// group, administrator entry or inherited right of the folder reaches the file.
std::unique_ptr<void, FreeLocal> OwnerOnlyDescriptor() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  const bool read = size > 0 && ::GetTokenInformation(token, TokenUser, user.data(), size, &size);
  ::CloseHandle(token);
  wchar_t* sid_text = nullptr;
  if (!read || !::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid_text)) {
    return nullptr;
  }
  const std::wstring descriptor_text = std::wstring(L"D:P(A;;FA;;;") + sid_text + L")";
  ::LocalFree(sid_text);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptor_text.c_str(), SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
    return nullptr;
  }
  return std::unique_ptr<void, FreeLocal>(descriptor);
}

bool WriteAll(HANDLE file, std::string_view content) {
  for (size_t done = 0; done < content.size();) {
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(content.size() - done, 1u << 30));
    DWORD put = 0;
    if (!::WriteFile(file, content.data() + done, piece, &put, nullptr) || put == 0) return false;
    done += put;
  }
  return true;
}

}  // namespace

bool WriteNewOwnerOnlyFile(std::string_view path, std::string_view content, bool& exists, std::string& error_text) {
  exists = false;
  const std::unique_ptr<void, FreeLocal> descriptor = OwnerOnlyDescriptor();
  if (!descriptor) {
    error_text = SystemErrorText(::GetLastError());
    return false;
  }
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), descriptor.get(), FALSE};
  const std::wstring wide = WidePath(path);
  // CREATE_NEW refuses any existing name, a folder or a link included.
  const HANDLE out = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, &security, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    // A folder of that name gives "access denied" rather than "exists".
    exists = code == ERROR_FILE_EXISTS || ::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
    error_text = SystemErrorText(code);
    return false;
  }
  const bool written = WriteAll(out, content) && ::FlushFileBuffers(out);
  const DWORD code = ::GetLastError();
  if (!::CloseHandle(out) || !written) {
    error_text = SystemErrorText(written ? ::GetLastError() : code);
    ::DeleteFileW(wide.c_str());
    return false;
  }
  return true;
}

}  // namespace corvane
