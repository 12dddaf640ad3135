#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/test_content.h"
#include "manifest/manifest_entry.h"

namespace corvane::test {

struct TreeFile {
  std::string path;  // below the tree's folder: file-system bytes (UTF-8), "/" between folders
  std::string content;
};

// Writes the files below folder, creating the folders on the way.
void WriteTree(const std::string& folder, const std::vector<TreeFile>& files);
// Every file below folder by its path ("/" between folders).
std::map<std::string, std::string> ReadTree(const std::string& folder);

// The entries of out_folder's update.json, after checking that the launcher accepts it.
std::vector<TManifestEntry> PublishedEntries(const std::string& out_folder);

}  // namespace corvane::test
