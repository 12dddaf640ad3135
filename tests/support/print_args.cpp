#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

// The arguments as UTF-8 texts: on Windows read from the wide command line, as the narrow ones
// went through the ANSI code page.
static std::vector<std::string> Arguments(int argc, char** argv) {
#ifdef _WIN32
  (void)argc;
  (void)argv;
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 0; wide && i < count; ++i) {
    const std::u8string utf8 = std::filesystem::path(wide[i]).u8string();
    args.emplace_back(utf8.begin(), utf8.end());
  }
  if (wide) ::LocalFree(wide);
  return args;
#else
  return std::vector<std::string>(argv, argv + argc);
#endif
}

int main(int argc, char** argv) {
  std::error_code error;
  const std::u8string folder = std::filesystem::current_path(error).u8string();
  if (error) return 1;
  FILE* out = std::fopen("args.txt", "wb");
  if (!out) return 1;
  std::fprintf(out, "%s\n", std::string(folder.begin(), folder.end()).c_str());
  for (const std::string& arg : Arguments(argc, argv)) std::fprintf(out, "%s\n", arg.c_str());
  return std::fclose(out) == 0 ? 0 : 1;
}
