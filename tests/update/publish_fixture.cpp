/*
 * Test helpers that write a tree of files below a folder, read a folder back as a map from
 * relative path to content, and load the entries of a published update.json after checking the
 * manifest. Every path string is treated as UTF-8 bytes: U8Path turns a string into a path through
 * std::u8string, and the two helpers below turn a path back the same way, so names never pass
 * through a narrow conversion.
 */
#include "update/publish_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

#include "json/json_parser.h"
#include "support/temp_folder.h"
#include "manifest/manifest_check.h"

namespace corvane::test {
namespace {

// Fixture paths are UTF-8 names; a narrow path would go through the ANSI code page on Windows.
std::filesystem::path U8Path(const std::string& path) { return std::filesystem::path(std::u8string(path.begin(), path.end())); }

// Native separators, for the string-taking file helpers such as WriteFile and ReadFile.
std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The generic form always uses "/", so ReadTree's keys match TreeFile paths on every platform.
std::string GenericUtf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

void WriteTree(const std::string& folder, const std::vector<TreeFile>& files) {
  for (const TreeFile& file : files) {
    const std::filesystem::path path = U8Path(folder) / U8Path(file.path);
    // Each file's parent folders are created before it is written; a top-level file's parent is
    // the folder itself, which may already exist.
    std::filesystem::create_directories(path.parent_path());
    WriteFile(Utf8Of(path), file.content);
  }
}

std::map<std::string, std::string> ReadTree(const std::string& folder) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(U8Path(folder))) {
    if (!entry.is_regular_file()) continue;
    // Keys are relative to folder, e.g. folder "out" and file "out/data/b.dat" give the key
    // "data/b.dat".
    tree[GenericUtf8Of(entry.path().lexically_relative(U8Path(folder)))] = ReadFile(Utf8Of(entry.path()));
  }
  return tree;
}

std::vector<TManifestEntry> PublishedEntries(const std::string& out_folder) {
  // The name is joined with a plain +, so out_folder must end in a separator: "out/" gives
  // "out/update.json".
  const std::unique_ptr<TJsonBase> root = TJson::ParseDocument(ReadFile(out_folder + "update.json"));
  // EXPECT rather than ASSERT, so the test goes on; a failed parse leaves root null, which is
  // still passed to the check.
  EXPECT_EQ(CheckManifest(root.get()).verdict, ManifestVerdict::kValid);
  std::vector<TManifestEntry> entries;
  // A null or non-list root gives no entries rather than a dereference of a missing document.
  if (!root || root->KindOf() != JsonKind::jsList) return entries;
  for (int32_t i = 0; i < root->ElementCount(); ++i) entries.push_back(ReadManifestEntry(*root->ElementAt(i)));
  return entries;
}

}  // namespace corvane::test
