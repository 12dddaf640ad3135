// An entry beyond 4 GiB through our writer and reader, and Info-ZIP's check of what we wrote: the
// ZIP64 sizes a full package of several GiB needs. The source is a sparse file and the content is
// read back in memory, so only the small archive takes disk.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "support/required_peer.h"
#include "support/temp_folder.h"
#include "zip/zip_reader.h"
#include "zip/zip_test_files.h"
#include "zip/zip_writer.h"

namespace corvane {
namespace {

using test::TempFolder;

// Just across the 4 GiB line, where ZIP64 sizes begin.
constexpr uint64_t kBigSize = (uint64_t{1} << 32) + 65536 + 12345;

// Blocks of their own bytes in a file of zeros, on both sides of the 4 GiB line and at the end.
struct Marker {
  uint64_t offset;
  std::string bytes;
};

std::vector<Marker> Markers() {
  return {{(uint64_t{1} << 32) - 1000, test::NoisyBytes(3000, 1)}, {kBigSize - 700, test::NoisyBytes(700, 2)}};
}

void WriteSparse(const std::string& path) {
  { std::ofstream create(path, std::ios::binary); }
  std::filesystem::resize_file(path, kBigSize);
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  for (const Marker& marker : Markers()) {
    file.seekp(static_cast<std::streamoff>(marker.offset));
    file.write(marker.bytes.data(), static_cast<std::streamsize>(marker.bytes.size()));
  }
  ASSERT_TRUE(file.good());
}

// Keeps the bytes that fall on the markers, and counts all.
class MarkerSink {
public:
  bool Take(std::span<const uint8_t> piece) {
    for (size_t m = 0; m < markers_.size(); ++m) {
      const Marker& marker = markers_[m];
      const uint64_t begin = std::max(marker.offset, delivered_);
      const uint64_t end = std::min(marker.offset + marker.bytes.size(), delivered_ + piece.size());
      for (uint64_t at = begin; at < end; ++at) seen_[m][at - marker.offset] = static_cast<char>(piece[at - delivered_]);
    }
    delivered_ += piece.size();
    return true;
  }
  uint64_t delivered() const { return delivered_; }
  bool SawMarkers() const {
    for (size_t m = 0; m < markers_.size(); ++m) {
      if (seen_[m] != markers_[m].bytes) return false;
    }
    return true;
  }

private:
  const std::vector<Marker> markers_ = Markers();
  std::vector<std::string> seen_ = [this] {
    std::vector<std::string> seen;
    for (const Marker& marker : markers_) seen.emplace_back(marker.bytes.size(), '\0');
    return seen;
  }();
  uint64_t delivered_ = 0;
};

TEST(ZipLarge, AnEntryBeyondFourGiBComesBackWhole) {
  const TempFolder temp;
  WriteSparse(temp / "big.pak");
  test::WriteFile(temp / "after.txt", "after the big one");
  const std::string archive = temp / "package.zip";
  {
    // The fastest level: the content is mostly zeros, and the sizes are what is tested.
    const auto writer = ZipWriter::Create(archive, {.level = 1});
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->AddFile(temp / "big.pak", "data/big.pak", ZipMethod::kDeflated));
    ASSERT_TRUE(writer->AddFile(temp / "after.txt", "after.txt", ZipMethod::kStored));
    ASSERT_TRUE(writer->Finish());
  }
  const auto reader = ZipReader::Open(archive);
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->Entries().size(), 2u);
  EXPECT_EQ(reader->Entries()[0].uncompressed_size, kBigSize);
  MarkerSink sink;
  EXPECT_EQ(reader->ReadEntry(0, [&](std::span<const uint8_t> piece) { return sink.Take(piece); }),
            ZipEntryResult::kExtracted);
  EXPECT_EQ(sink.delivered(), kBigSize);
  EXPECT_TRUE(sink.SawMarkers());
  std::string after;
  EXPECT_EQ(reader->ReadEntry(1, [&](std::span<const uint8_t> piece) {
    after.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    return true;
  }), ZipEntryResult::kExtracted);
  EXPECT_EQ(after, "after the big one");

  CORVANE_REQUIRE_PEER(test::ProgramOnPath("unzip"), "unzip is not installed (scripts/install-deps)");
  const int status = std::system(("unzip -tqq '" + archive + "'").c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "Info-ZIP's unzip refuses the archive";
}

}  // namespace
}  // namespace corvane
