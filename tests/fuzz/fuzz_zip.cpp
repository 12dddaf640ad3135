// Opens arbitrary bytes as a ZIP archive and extracts what its directory lists into a scratch
// folder. Nothing may crash, hang or grow without bound, and nothing may land outside the
// target folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "zip/zip_reader.h"

namespace {

constexpr uint64_t kContentBudget = 4 << 20;  // keeps each run short; sizes are the archive's claims

const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz_zip-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return std::filesystem::path(pattern);
  }();
  return folder;
}

// The target is scratch/a/out, so an entry that climbs out of it lands where this sees it.
void ExpectNothingOutside(const std::filesystem::path& scratch) {
  for (const auto& item : std::filesystem::directory_iterator(scratch)) {
    if (item.path().filename() != "a") std::abort();
  }
  for (const auto& item : std::filesystem::directory_iterator(scratch / "a")) {
    if (item.path().filename() != "out") std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvane;
  const auto reader = ZipReader::Open(std::make_unique<ZipMemorySource>(std::string(reinterpret_cast<const char*>(data), size)));
  if (!reader) return 0;
  const std::filesystem::path& scratch = ScratchFolder();
  std::filesystem::create_directories(scratch / "a");
  uint64_t budget = kContentBudget;
  ZipReports reports;
  reports.OnEntry = [&](const std::string&, int32_t position, int32_t count) {
    if (position < 0 || position >= count || static_cast<size_t>(count) != reader->Entries().size()) std::abort();
    const uint64_t claimed = reader->Entries()[static_cast<size_t>(position)].uncompressed_size;
    if (claimed > budget) return ZipEntryAnswer::kSkip;
    budget -= claimed;
    return ZipEntryAnswer::kExtract;
  };
  int32_t last_percent = -1;
  reports.OnArchiveProgress = [&](int32_t percent) {
    if (percent <= last_percent || percent > 100) std::abort();
    last_percent = percent;
  };
  const ZipFolders folders = size % 2 == 0 ? ZipFolders::kRecreate : ZipFolders::kFlatten;
  const int32_t extracted = reader->ExtractAll((scratch / "a" / "out").string(), folders, reports);
  if (extracted < 0 || static_cast<size_t>(extracted) > reader->Entries().size()) std::abort();
  ExpectNothingOutside(scratch);
  std::filesystem::remove_all(scratch / "a");
  return 0;
}
