#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The records of an installation, tens of thousands of them, kept flat: the records in one array
// in insertion order, their names and hashes in one block of text, and an open-addressed index
// of (hash, position) pairs. Adding a record costs no allocation of its own once the table is
// reserved, a look-up reads one index slot and one record, and freeing the table frees four
// blocks. Names are equal without regard to ASCII letter case.
class TRecordTable {
public:
  // A record's place in the table; it stays while the record is in it.
  using Place = uint32_t;
  static constexpr Place kNone = UINT32_MAX;

  TRecordTable() = default;
  TRecordTable(const TRecordTable&) = delete;
  TRecordTable& operator=(const TRecordTable&) = delete;

  // Room for this many records and bytes of names and hashes without growing.
  void Reserve(size_t records, size_t text_bytes);
  // Adds the record last in the insertion order; kNone when a record of an equal name is there.
  Place Add(std::string_view name, std::string_view hash, int32_t stamp);
  Place Find(std::string_view name) const;
  // False when there is no record of that name.
  bool Remove(std::string_view name);
  void RemoveAt(Place place);
  void Clear();

  // The records in insertion order: the places from 0 to End() that are In().
  Place End() const { return static_cast<Place>(records_.size()); }
  bool In(Place place) const { return records_[place].in; }
  int Count() const { return static_cast<int>(count_); }
  // Bytes of names and hashes held, of records gone too.
  size_t TextBytes() const { return text_.size(); }

  std::string_view NameOf(Place place) const { return Text(records_[place].name_at, records_[place].name_size); }
  std::string_view HashOf(Place place) const { return Text(records_[place].hash_at, records_[place].hash_size); }
  int32_t StampOf(Place place) const { return records_[place].stamp; }
  bool SeenAtLoad(Place place) const { return records_[place].seen_at_load; }

  void SetHash(Place place, std::string_view hash);
  // The same name in another spelling of letter case.
  void Respell(Place place, std::string_view name);
  void SetStamp(Place place, int32_t stamp) { records_[place].stamp = stamp; }
  void SetSeenAtLoad(Place place, bool seen) { records_[place].seen_at_load = seen; }

private:
  struct Record {
    uint32_t name_at;
    uint32_t name_size;
    uint32_t hash_at;
    uint32_t hash_size;
    int32_t stamp;
    bool in;
    bool seen_at_load;
  };
  // An index slot: the name's hash beside the record's place + 1 (0: empty).
  struct Slot {
    uint32_t hash;
    uint32_t place_after;
  };

  std::string_view Text(uint32_t at, uint32_t size) const { return std::string_view(text_).substr(at, size); }
  uint32_t Append(std::string_view text);
  size_t SlotOf(std::string_view name, uint32_t hash) const;
  void Grow();
  void Insert(uint32_t hash, Place place);

  std::vector<Record> records_;
  std::string text_;
  std::vector<Slot> slots_;  // a power of two in size, at most half full
  size_t count_ = 0;
  // Where Find found a name last; kNone + 1 is the first place. Atomic so that finding stays a
  // reading operation for threads that share the table.
  mutable std::atomic<Place> last_found_{kNone};
};

}  // namespace corvane
