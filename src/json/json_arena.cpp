#include "json/json_arena.h"

#include <new>

namespace corvane {
namespace {

// The first block; later ones grow geometrically, so a large document takes a few dozen.
constexpr size_t kFirstBlockBytes = 16 * 1024;

}  // namespace

TJsonArena::TJsonArena(size_t limit) : capped_(limit), blocks_(kFirstBlockBytes, &capped_) {}

void* TJsonArena::Capped::do_allocate(size_t bytes, size_t alignment) {
  if (bytes > left_) throw std::bad_alloc();
  void* block = std::pmr::new_delete_resource()->allocate(bytes, alignment);
  left_ -= bytes;
  return block;
}

void TJsonArena::Capped::do_deallocate(void* block, size_t bytes, size_t alignment) {
  std::pmr::new_delete_resource()->deallocate(block, bytes, alignment);
  left_ += bytes;
}

}  // namespace corvane
