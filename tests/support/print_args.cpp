#include <unistd.h>

#include <climits>
#include <cstdio>

int main(int argc, char** argv) {
  char folder[PATH_MAX];
  if (!getcwd(folder, sizeof folder)) return 1;
  FILE* out = std::fopen("args.txt", "w");
  if (!out) return 1;
  std::fprintf(out, "%s\n", folder);
  for (int i = 0; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
  return std::fclose(out) == 0 ? 0 : 1;
}
