#include "platform/shared_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "platform/codepage.h"
#include "platform/fs.h"

namespace corvane {

std::unique_ptr<SharedLibrary> SharedLibrary::Load(std::string_view path, std::string* error) {
  // Absolute, so that dlopen does not search the library path and the library can find its
  // own file whatever the working folder becomes.
  std::error_code ignored;
  const std::string native = std::filesystem::absolute(NativePath(path), ignored).string();
  void* handle = ::dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    if (error != nullptr) {
      const char* text = ::dlerror();
      *error = text != nullptr ? Utf8ToAnsi(text) : "the library does not load";
    }
    return nullptr;
  }
  return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle));
}

SharedLibrary::~SharedLibrary() { ::dlclose(handle_); }

void* SharedLibrary::Export(const char* name) const { return ::dlsym(handle_, name); }

std::optional<std::string> FileHoldingAddress(const void* address) {
  Dl_info info{};
  if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] == '\0') return std::nullopt;
  return Utf8ToAnsi(info.dli_fname);
}

}  // namespace corvane
