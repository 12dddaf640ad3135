/*
 * Loads a dynamic library from an exact path, looks up its exports and unloads it when the owning
 * object is destroyed. It can also name the module file that holds a given address.
 */
#include "platform/shared_library.h"

#include <windows.h>

#include "platform/win32/wide_path.h"

namespace corvane {

std::unique_ptr<SharedLibrary> SharedLibrary::Load(std::string_view path, std::string* error) {
  // Only the named file: no search of the system's folders for a library of that name.
  const HMODULE module = ::LoadLibraryExW(WidePath(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    // The error text is filled in only when the caller passes somewhere to put it.
    if (error != nullptr) *error = SystemErrorText(::GetLastError());
    return nullptr;
  }
  return std::unique_ptr<SharedLibrary>(new SharedLibrary(module));
}

SharedLibrary::~SharedLibrary() { ::FreeLibrary(static_cast<HMODULE>(handle_)); }

void* SharedLibrary::Export(const char* name) const {
  // Null when the name is not exported.
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
}

std::optional<std::string> FileHoldingAddress(const void* address) {
  HMODULE module = nullptr;
  // The module is found without raising its reference count, so no FreeLibrary is owed; an address
  // that lies in no module gives no path.
  if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module)) {
    return std::nullopt;
  }
  wchar_t buffer[32768];
  const DWORD length = ::GetModuleFileNameW(module, buffer, static_cast<DWORD>(std::size(buffer)));
  if (length == 0) return std::nullopt;
  return AnsiFromWide(std::wstring_view(buffer, length));
}

}  // namespace corvane
