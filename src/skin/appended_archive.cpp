/*
 * Finds a ZIP archive appended to a skin library file and reads the PNG images in it.
 * FindAppendedArchive reads the 16-byte trailer at the file's end, checks its magic and decodes
 * the little-endian archive length. SkinArchive::Open wraps that span in a ZipSliceSource, so
 * ZipReader sees offsets that start at the archive's first byte. ReadImageFile and ImageNames both
 * filter entries through ImageNameOf, which accepts only names ending in ".png", in any case,
 * whose rest is a plain name. SkinTrailer writes the same layout that FindAppendedArchive reads.
 */
#include "skin/appended_archive.h"

#include <algorithm>

#include "zip/zip_entry_name.h"

namespace corvane {
namespace {

constexpr std::array<uint8_t, 8> kTrailerMagic = {'C', 'V', 'S', 'K', 'I', 'N', '0', '1'};
constexpr std::string_view kImageSuffix = ".png";
constexpr size_t kMaxImageNameBytes = 255;

bool IsPlainImageName(std::string_view name) {
  if (name.empty() || name.size() > kMaxImageNameBytes) return false;
  // The explicit length 3 keeps the NUL in the set; a plain literal would end before it. A name
  // with a slash, backslash or NUL could name something inside a folder, so it is refused.
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// The image name of an archive entry "NAME.png" (any case), or nothing.
std::optional<std::string> ImageNameOf(const ZipEntry& entry) {
  const std::string text = EntryNameText(entry);
  // A name no longer than the suffix is refused, so ".png" alone yields no empty image name; the
  // suffix is compared in lower case, so "A.PNG" gives "A".
  if (text.size() <= kImageSuffix.size() || AsciiLower(text).substr(text.size() - kImageSuffix.size()) != kImageSuffix) {
    return std::nullopt;
  }
  std::string name = text.substr(0, text.size() - kImageSuffix.size());
  if (!IsPlainImageName(name)) return std::nullopt;
  return name;
}

}  // namespace

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::optional<ByteRange> FindAppendedArchive(ZipSource& file) {
  const uint64_t size = file.Size();
  if (size < kSkinTrailerSize) return std::nullopt;
  std::array<uint8_t, kSkinTrailerSize> trailer{};
  if (!file.ReadAt(size - kSkinTrailerSize, trailer)) return std::nullopt;
  if (!std::equal(kTrailerMagic.begin(), kTrailerMagic.end(), trailer.begin())) return std::nullopt;
  uint64_t archive_size = 0;
  // Byte 8 is the lowest: length bytes 00 10 00 00 00 00 00 00 give 4096.
  for (size_t i = 0; i < 8; ++i) archive_size |= uint64_t{trailer[8 + i]} << (8 * i);
  // The archive may not reach before the file's start; the subtraction cannot wrap, because size
  // is at least the trailer's 16 bytes.
  if (archive_size > size - kSkinTrailerSize) return std::nullopt;
  // Example: a 10000-byte file with length 4096 puts the archive at offset 10000 - 16 - 4096 =
  // 5888.
  return ByteRange{size - kSkinTrailerSize - archive_size, archive_size};
}

std::array<uint8_t, kSkinTrailerSize> SkinTrailer(uint64_t archive_size) {
  std::array<uint8_t, kSkinTrailerSize> trailer{};
  std::copy(kTrailerMagic.begin(), kTrailerMagic.end(), trailer.begin());
  for (size_t i = 0; i < 8; ++i) trailer[8 + i] = static_cast<uint8_t>(archive_size >> (8 * i));
  return trailer;
}

bool ZipSliceSource::ReadAt(uint64_t offset, std::span<uint8_t> out) {
  // Tested as two comparisons rather than offset + out.size(), so a huge offset or length cannot
  // wrap past the check.
  if (offset > range_.size || out.size() > range_.size - offset) return false;
  return whole_->ReadAt(range_.offset + offset, out);
}

std::unique_ptr<SkinArchive> SkinArchive::Open(std::unique_ptr<ZipSource> library_file) {
  const std::optional<ByteRange> range = FindAppendedArchive(*library_file);
  if (!range) return nullptr;
  // The reader owns the slice, and the slice owns the library file, so one pointer keeps the whole
  // chain alive.
  std::unique_ptr<ZipReader> reader = ZipReader::Open(std::make_unique<ZipSliceSource>(std::move(library_file), *range));
  if (!reader) return nullptr;
  return std::unique_ptr<SkinArchive>(new SkinArchive(std::move(reader)));
}

std::optional<std::vector<uint8_t>> SkinArchive::ReadImageFile(std::string_view name) {
  if (!IsPlainImageName(name)) return std::nullopt;
  const std::string wanted = AsciiLower(name);
  const std::vector<ZipEntry>& entries = reader_->Entries();
  // On duplicate names that differ only in ASCII case, the first entry in archive order is the one
  // read.
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::optional<std::string> entry_name = ImageNameOf(entries[i]);
    if (!entry_name || AsciiLower(*entry_name) != wanted) continue;
    // Checked before reserve, so a damaged size field cannot make the reservation exceed
    // kMaxSkinImageFileBytes.
    if (entries[i].uncompressed_size > kMaxSkinImageFileBytes) return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(entries[i].uncompressed_size));
    const auto append = [&bytes](std::span<const uint8_t> piece) {
      bytes.insert(bytes.end(), piece.begin(), piece.end());
      return true;
    };
    if (reader_->ReadEntry(i, append) != ZipEntryResult::kExtracted) return std::nullopt;
    return bytes;
  }
  return std::nullopt;
}

std::vector<std::string> SkinArchive::ImageNames() const {
  std::vector<std::string> names;
  for (const ZipEntry& entry : reader_->Entries()) {
    // Entries that are not plain NAME.png files are left out rather than reported.
    if (std::optional<std::string> name = ImageNameOf(entry)) names.push_back(std::move(*name));
  }
  return names;
}

}  // namespace corvane
