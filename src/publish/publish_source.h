#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// A file of the tree being published.
struct SourceFile {
  std::string file;    // the manifest File: code page 936, "\" between folders
  std::string label;   // the path below the tree's folder in UTF-8, "/" between folders
  std::string path;    // the program path of the file
  uint64_t size = 0;
  uint64_t write_time = 0;  // a file time, to notice a change while the tree is published
};

struct SourceTree {
  std::vector<SourceFile> files;      // ordered by path, folder by folder, bytewise
  std::vector<std::string> problems;  // sentences in UTF-8, one per file that cannot be published
};

// Every file below source_folder (a program path), links to files taken as the files they point
// to. skipped_folder (a program path; may be empty) is not entered: the output being written.
// Links to folders, anything else that is neither a file nor a folder, and names that the
// launcher could not install are problems.
SourceTree ScanSource(std::string_view source_folder, std::string_view skipped_folder);

// The folder as the start of the program paths of the files below it: with a final separator.
std::string FolderPrefix(std::string_view folder);

}  // namespace corvane
