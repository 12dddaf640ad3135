#pragma once

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <utility>

#include "json/json_value.h"

namespace corvane {

// The memory of one parsed document below its root: nodes, child lists, names and strings are
// carved from a few large blocks, and the blocks are given back all at once when the root, which
// holds the arena, dies. Values made here are never destroyed: they hold only arena memory.
class TJsonArena {
public:
  // More than limit bytes in all raises std::bad_alloc.
  explicit TJsonArena(size_t limit);
  TJsonArena(const TJsonArena&) = delete;
  TJsonArena& operator=(const TJsonArena&) = delete;

  std::pmr::memory_resource* Resource() { return &blocks_; }

  template <class T, class... Args>
  T* Make(Args&&... args) {
    T* value = ::new (blocks_.allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
    value->in_arena_ = true;
    return value;
  }

private:
  // Hands out blocks from the heap up to the limit.
  class Capped final : public std::pmr::memory_resource {
  public:
    explicit Capped(size_t limit) : left_(limit) {}

  private:
    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void* block, size_t bytes, size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    size_t left_;
  };

  Capped capped_;
  std::pmr::monotonic_buffer_resource blocks_;
};

}  // namespace corvane
