#include "support/under_wine.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace corvane::test {

bool UnderWine() {
#ifdef _WIN32
  // Wine's ntdll names its version; Windows' has no such export.
  return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace corvane::test
