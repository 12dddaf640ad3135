#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini_document.h"

namespace corvane {

// A hash of a name (code page 936) that ignores ASCII letter case. The two bytes of a double-byte
// character are hashed as they are, since a trail byte in "A"-"Z" is not a letter.
uint32_t HashName(std::string_view name);
// Another case-blind hash of a name (FNV-1a over the same bytes) for tables of many similar
// names: HashName folds the bytes of a long name onto each other, so names that differ only in a
// few digits ("data\d012\f01234.bin") share a few thousand values between them.
uint32_t SpreadNameHash(std::string_view name);

// Items keyed by name, iterated in insertion order. Names are equal without regard to ASCII letter
// case, the bytes of double-byte characters compared as they are. The table owns its items.
// Not synchronised: Lock() is there for owners that share a table between threads.
template <typename Item>
class TNamesHash {
public:
  // Told of every item that leaves the table by Remove or Clear; the item is freed right after.
  using DeleteEvent = std::function<void(Item* item, const std::string& name)>;
  DeleteEvent OnDelete;

  using Hasher = uint32_t (*)(std::string_view name);

  explicit TNamesHash(uint32_t bucket_count, Hasher hasher = HashName)
      : hasher_(hasher), buckets_(std::max<uint32_t>(bucket_count, 1)) {}
  ~TNamesHash() { Clear(); }
  TNamesHash(const TNamesHash&) = delete;
  TNamesHash& operator=(const TNamesHash&) = delete;

  // Takes the item and puts it last in the insertion order. When an item of an equal name is in
  // the table already, nothing changes, the caller keeps item, and the result is false.
  bool Add(std::string_view name, std::unique_ptr<Item>&& item) {
    const uint32_t hash = hasher_(name);
    Bucket& bucket = BucketOf(hash);
    if (FindIn(bucket, hash, name) != bucket.end()) return false;
    order_.push_back(Entry{std::string(name), std::move(item)});
    bucket.push_back(Slot{hash, std::prev(order_.end())});
    return true;
  }

  // The item of that name, or nullptr.
  Item* Find(std::string_view name) const {
    const uint32_t hash = hasher_(name);
    const Bucket& bucket = BucketOf(hash);
    const auto found = FindIn(bucket, hash, name);
    return found == bucket.end() ? nullptr : found->position->item.get();
  }

  // Takes the item out of the table, tells OnDelete and frees it; false when it is absent. A
  // cursor standing on it moves to the following item.
  bool Remove(std::string_view name) {
    const uint32_t hash = hasher_(name);
    Bucket& bucket = BucketOf(hash);
    const auto found = FindIn(bucket, hash, name);
    if (found == bucket.end()) return false;
    const Position position = found->position;
    bucket.erase(found);
    if (cursor_ == position) cursor_ = std::next(position);
    Entry entry = std::move(*position);
    order_.erase(position);
    // The table is consistent again before OnDelete runs, so the handler may use it.
    Notify(entry);
    return true;
  }

  // Empties the table, telling OnDelete of every item oldest first.
  void Clear() {
    Order leaving;
    leaving.swap(order_);
    for (Bucket& bucket : buckets_) bucket.clear();
    cursor_ = order_.end();
    for (Entry& entry : leaving) Notify(entry);
  }

  // Iteration: First, then Next while not AtEnd, yields the items oldest first. Next at the end
  // starts over with the oldest item.
  void First() { cursor_ = order_.begin(); }
  bool AtEnd() const { return cursor_ == order_.end(); }
  Item* Next() {
    if (cursor_ == order_.end()) cursor_ = order_.begin();
    if (cursor_ == order_.end()) return nullptr;
    Item* item = cursor_->item.get();
    ++cursor_;
    return item;
  }

  int Count() const { return static_cast<int>(order_.size()); }
  std::mutex& Lock() { return lock_; }

private:
  struct Entry {
    std::string name;
    std::unique_ptr<Item> item;
  };
  using Order = std::list<Entry>;
  using Position = typename Order::iterator;
  // The name's full hash beside its place: names of another hash are passed over without
  // reading them.
  struct Slot {
    uint32_t hash;
    Position position;
  };
  using Bucket = std::vector<Slot>;

  Bucket& BucketOf(uint32_t hash) { return buckets_[hash % buckets_.size()]; }
  const Bucket& BucketOf(uint32_t hash) const { return buckets_[hash % buckets_.size()]; }

  template <typename AnyBucket>
  static auto FindIn(AnyBucket& bucket, uint32_t hash, std::string_view name) {
    return std::find_if(bucket.begin(), bucket.end(),
                        [&](const Slot& slot) { return slot.hash == hash && SameTextAscii(slot.position->name, name); });
  }

  void Notify(Entry& entry) {
    if (OnDelete) OnDelete(entry.item.get(), entry.name);
  }

  const Hasher hasher_;
  std::vector<Bucket> buckets_;
  Order order_;
  Position cursor_ = order_.end();
  std::mutex lock_;
};

}  // namespace corvane
