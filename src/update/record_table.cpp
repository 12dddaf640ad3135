#include "update/record_table.h"

#include <bit>
#include <stdexcept>

#include "base/names_hash.h"
#include "platform/ini_document.h"

namespace corvane {
namespace {

constexpr size_t kFewestSlots = 64;

// Slots for this many records, at most half of them used.
size_t SlotsFor(size_t records) { return std::bit_ceil(std::max(kFewestSlots, records * 2 + 2)); }

// Mostly spelt alike: the bytes are compared before the letter case is folded.
bool SameName(std::string_view a, std::string_view b) { return a == b || SameTextAscii(a, b); }

}  // namespace

void TRecordTable::Reserve(size_t records, size_t text_bytes) {
  records_.reserve(records);
  text_.reserve(text_bytes);
  if (SlotsFor(records) > slots_.size()) {
    slots_.assign(SlotsFor(records), Slot{0, 0});
    for (Place place = 0; place < End(); ++place) {
      if (In(place)) Insert(SpreadNameHash(NameOf(place)), place);
    }
  }
}

uint32_t TRecordTable::Append(std::string_view text) {
  // Offsets are 32 bits; a record file is far smaller (kMaxRecordFileBytes).
  if (text_.size() + text.size() > UINT32_MAX) throw std::length_error("record table");
  const auto at = static_cast<uint32_t>(text_.size());
  text_.append(text);
  return at;
}

size_t TRecordTable::SlotOf(std::string_view name, uint32_t hash) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.place_after == 0) return i;
    if (slot.hash == hash && SameName(NameOf(slot.place_after - 1), name)) return i;
  }
}

void TRecordTable::Insert(uint32_t hash, Place place) {
  const size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  while (slots_[i].place_after != 0) i = (i + 1) & mask;
  slots_[i] = Slot{hash, place + 1};
}

void TRecordTable::Grow() { Reserve(std::max(records_.capacity(), (count_ + 1) * 2), 0); }

TRecordTable::Place TRecordTable::Add(std::string_view name, std::string_view hash, int32_t stamp) {
  if ((count_ + 1) * 2 > slots_.size()) Grow();
  const uint32_t name_hash = SpreadNameHash(name);
  if (slots_[SlotOf(name, name_hash)].place_after != 0) return kNone;
  if (records_.size() >= kNone - 1) throw std::length_error("record table");
  const uint32_t name_at = Append(name);
  const uint32_t hash_at = Append(hash);
  const auto place = static_cast<Place>(records_.size());
  records_.push_back(Record{name_at, static_cast<uint32_t>(name.size()), hash_at, static_cast<uint32_t>(hash.size()),
                            stamp, true, false});
  Insert(name_hash, place);
  ++count_;
  return place;
}

TRecordTable::Place TRecordTable::Find(std::string_view name) const {
  // Names are mostly looked up in the order they were added, or in the reverse order (a fetching
  // run records its files from the last entry to the first), and spelt as they were: the records
  // beside the last one found are tried for the very same bytes before the name is hashed.
  const Place last = last_found_.load(std::memory_order_relaxed);
  for (const Place beside : {last + 1, last - 1}) {
    if (beside < End() && records_[beside].in && NameOf(beside) == name) {
      last_found_.store(beside, std::memory_order_relaxed);
      return beside;
    }
  }
  if (slots_.empty()) return kNone;
  const Slot& slot = slots_[SlotOf(name, SpreadNameHash(name))];
  if (slot.place_after == 0) return kNone;
  last_found_.store(slot.place_after - 1, std::memory_order_relaxed);
  return slot.place_after - 1;
}

bool TRecordTable::Remove(std::string_view name) {
  const Place place = Find(name);
  if (place == kNone) return false;
  RemoveAt(place);
  return true;
}

// Linear probing without tombstones: the slots after the freed one that would no longer be
// reached move back into the gap.
void TRecordTable::RemoveAt(Place place) {
  const size_t mask = slots_.size() - 1;
  size_t gap = SlotOf(NameOf(place), SpreadNameHash(NameOf(place)));
  slots_[gap] = Slot{0, 0};
  for (size_t i = (gap + 1) & mask; slots_[i].place_after != 0; i = (i + 1) & mask) {
    const size_t home = slots_[i].hash & mask;
    // Stays when its home lies cyclically in (gap, i].
    const bool stays = gap <= i ? (gap < home && home <= i) : (gap < home || home <= i);
    if (stays) continue;
    slots_[gap] = slots_[i];
    slots_[i] = Slot{0, 0};
    gap = i;
  }
  records_[place].in = false;
  --count_;
}

void TRecordTable::Clear() {
  last_found_.store(kNone, std::memory_order_relaxed);
  records_.clear();
  text_.clear();
  slots_.clear();
  count_ = 0;
}

void TRecordTable::SetHash(Place place, std::string_view hash) {
  Record& record = records_[place];
  if (hash.size() <= record.hash_size) {
    text_.replace(record.hash_at, hash.size(), hash);
  } else {
    record.hash_at = Append(hash);
  }
  record.hash_size = static_cast<uint32_t>(hash.size());
}

void TRecordTable::Respell(Place place, std::string_view name) {
  const Record& record = records_[place];
  // Names equal without regard to ASCII case have the same length.
  if (name.size() == record.name_size) text_.replace(record.name_at, name.size(), name);
}

}  // namespace corvane
