#include "update/publish_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

#include "json/json_parser.h"
#include "support/temp_folder.h"
#include "manifest/manifest_check.h"

namespace corvane::test {

void WriteTree(const std::string& folder, const std::vector<TreeFile>& files) {
  for (const TreeFile& file : files) {
    const std::filesystem::path path = std::filesystem::path(folder) / file.path;
    std::filesystem::create_directories(path.parent_path());
    WriteFile(path.string(), file.content);
  }
}

std::map<std::string, std::string> ReadTree(const std::string& folder) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    tree[entry.path().lexically_relative(folder).generic_string()] = ReadFile(entry.path().string());
  }
  return tree;
}

std::vector<TManifestEntry> PublishedEntries(const std::string& out_folder) {
  const std::unique_ptr<TJsonBase> root = TJson::ParseDocument(ReadFile(out_folder + "update.json"));
  EXPECT_EQ(CheckManifest(root.get()).verdict, ManifestVerdict::kValid);
  std::vector<TManifestEntry> entries;
  if (!root || root->KindOf() != JsonKind::jsList) return entries;
  for (int32_t i = 0; i < root->ElementCount(); ++i) entries.push_back(ReadManifestEntry(*root->ElementAt(i)));
  return entries;
}

}  // namespace corvane::test
