/*
 * Builds download addresses by joining a base address and names as plain text, and picks the local
 * record file for each kind of run.
 */
#include "manifest/update_addresses.h"

#include "base/text_helpers.h"

namespace corvane {

std::string ManifestAddress(std::string_view base, std::string_view manifest_name) {
  return std::string(base) + "/" + std::string(manifest_name);
}

std::string EntryAddress(std::string_view base, std::string_view file, bool is_zip) {
  return std::string(base) + "/" + std::string(file) + (is_zip ? ".zip" : "");
}

std::string PackageDescriptionAddress(std::string_view base) {
  return std::string(base) + "complete/" + std::string(kPackageDescriptionName);
}

std::string PackageAddress(std::string_view base, std::string_view file) {
  // Doubled backslashes are replaced first, so "a\\b" becomes "a/b" rather than "a//b".
  const std::string slashed = ReplaceAll(ReplaceAll(file, "\\\\", "/"), "\\", "/");
  return std::string(base) + "complete/" + slashed;
}

std::string RecordFileNameFor(int32_t mode, int32_t server_id) {
  if (mode == 0) return "data\\update.local";
  return "data\\update" + std::to_string(server_id) + ".local";
}

}  // namespace corvane
