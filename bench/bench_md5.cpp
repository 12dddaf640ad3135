// Prints the MD5 text of each file named, in the form of md5sum ("digest  name"), so that a
// script can time it beside md5sum and compare the digests.
#include <cstdio>
#include <string>

#include "manifest/md5_text.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_md5 FILE...\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string digest = corvane::FileMd5Text(argv[i]);
    std::printf("%s  %s\n", digest.c_str(), argv[i]);
  }
  return 0;
}
