#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// A loaded dynamic library (a shared object here, a DLL on Windows). Unloaded when destroyed,
// so nothing it handed out may be used after that.
class SharedLibrary {
public:
  // path: a program path. Nothing when it cannot be loaded; error then tells why.
  static std::unique_ptr<SharedLibrary> Load(std::string_view path, std::string* error);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The address of an exported function, or nothing.
  void* Export(const char* name) const;

private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

// The program path of the file of the loaded library (or program) that holds the address.
std::optional<std::string> FileHoldingAddress(const void* address);

}  // namespace corvane
