#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The manifest File of a file of the published tree, from the parts of its path below the tree's
// folder (file-system names, UTF-8): code page 936 with "\" between folders. Empty, with problem
// set to a sentence in UTF-8, when the launcher could not install the file under that name.
std::string PublishedFileName(const std::vector<std::string>& parts, std::string& problem);

// The same key for two names (code page 936) that Windows takes as one file: letter case folded
// for the letters code page 936 has in both cases (Latin, Greek, Cyrillic, full-width Latin).
std::u16string FoldedName(std::string_view file);

}  // namespace corvane
