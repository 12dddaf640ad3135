/*
 * Maps regular files read-only through mmap. Open checks the file and records its size once,
 * MapView maps an aligned window clipped to that size, and MappedView owns one mapping, unmapping
 * it on destruction or move-assignment. A moved-from view holds null and zero, so Unmap leaves it
 * alone.
 */
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/fs.h"

namespace corvane {
namespace {

std::string SystemMessage(int error) { return std::generic_category().message(error); }

}  // namespace

MappedView::MappedView(MappedView&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedView& MappedView::operator=(MappedView&& other) noexcept {
  // The self-move guard keeps Unmap from releasing the mapping that is about to be taken over.
  if (this != &other) {
    Unmap();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

MappedView::~MappedView() { Unmap(); }

void MappedView::Unmap() {
  // munmap takes a non-const pointer, so the const view pointer is cast back.
  if (data_) ::munmap(const_cast<unsigned char*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
}

std::unique_ptr<MappedFile> MappedFile::Open(std::string_view path, std::string& error_text) {
  UniqueFd fd(::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    error_text = SystemMessage(errno);
    return nullptr;
  }
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) {
    error_text = SystemMessage(errno);
    return nullptr;
  }
  // Directories, pipes and devices are all refused with the EISDIR message.
  if (!S_ISREG(st.st_mode)) {
    error_text = SystemMessage(EISDIR);
    return nullptr;
  }
  return std::unique_ptr<MappedFile>(new MappedFile(std::move(fd), static_cast<uint64_t>(st.st_size)));
}

std::optional<MappedView> MappedFile::MapView(uint64_t offset, size_t length, std::string& error_text) const {
  // The offset must be below the size recorded at Open, so an empty file can never be mapped.
  if (offset % kViewAlignment != 0 || offset >= size_ || length == 0) {
    error_text = SystemMessage(EINVAL);
    return std::nullopt;
  }
  // Example: size 0x18000, offset 0x10000 and length 0x10000 give a mapping of 0x8000 bytes.
  const uint64_t clipped = std::min<uint64_t>(length, size_ - offset);
  void* base = ::mmap(nullptr, static_cast<size_t>(clipped), PROT_READ, MAP_SHARED, fd_.get(),
                      static_cast<off_t>(offset));
  if (base == MAP_FAILED) {
    error_text = SystemMessage(errno);
    return std::nullopt;
  }
  // The views are read once from start to end: read ahead and drop behind.
  ::madvise(base, static_cast<size_t>(clipped), MADV_SEQUENTIAL);
  return MappedView(base, static_cast<size_t>(clipped));
}

}  // namespace corvane
