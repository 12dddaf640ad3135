#pragma once

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvane {

// Value kinds; the ordinals are part of the model.
enum class JsonKind : uint8_t { jsBase, jsNumber, jsString, jsBoolean, jsNull, jsList, jsObject };

// "jsBase", "jsNumber", ...: the kind's own name.
std::string_view JsonKindName(JsonKind kind);

// Raised when a value is read as a kind that it is not.
class EInvalidCast : public std::runtime_error {
public:
  EInvalidCast(JsonKind actual, JsonKind expected);
};

// A key for ValueByKey: a position or a name (code page 936).
using JsonKey = std::variant<int32_t, std::string_view>;

class TJsonArena;

// Root of all values. Containers own their children (values through std::unique_ptr) and take
// their descendants apart iteratively on destruction, so nesting depth never costs stack.
// The values of a parsed document below its root live in the root's arena (json_arena.h):
// they hold nothing but memory of that arena, so they are never destroyed one by one; a
// container lets go of such children and the arena goes with the root.
class TJsonBase {
public:
  TJsonBase() = default;
  TJsonBase(const TJsonBase&) = delete;
  TJsonBase& operator=(const TJsonBase&) = delete;
  virtual ~TJsonBase() = default;

  // Made by the parser below the root of a document: the memory belongs to the root's arena.
  bool InArena() const { return in_arena_; }

  // Child at a position, or null.
  virtual const TJsonBase* ElementAt(int32_t index) const;
  virtual int32_t ElementCount() const;
  virtual const TJsonBase* ValueByKey(const JsonKey& key) const;
  virtual JsonKind KindOf() const;
  std::string_view KindName() const { return JsonKindName(KindOf()); }

protected:
  // Moves owned children into `into` until no container is left below this value: one step of
  // iterative destruction.
  virtual void MoveChildrenTo(std::vector<std::unique_ptr<TJsonBase>>& into);

  friend void ReleaseValues(std::vector<std::unique_ptr<TJsonBase>>& values);

private:
  friend class TJsonArena;

  bool in_arena_ = false;
};

// Whether value is a list or an object.
bool IsJsonContainer(const TJsonBase* value);
// Whether a container's child must be taken apart with it: a list or an object not in an arena.
bool IsOwnedJsonContainer(const TJsonBase* value);
// Releases a child that lives in an arena, which frees it with everything below it.
void LetGoOfArenaValue(std::unique_ptr<TJsonBase>& value);

// Destroys the values of `values` and everything below them, one level at a time.
void ReleaseValues(std::vector<std::unique_ptr<TJsonBase>>& values);

class TJsonNumber final : public TJsonBase {
public:
  static constexpr JsonKind kKind = JsonKind::jsNumber;
  explicit TJsonNumber(long double value = 0) : value_(value) {}
  JsonKind KindOf() const override { return kKind; }
  long double Value() const { return value_; }

private:
  long double value_;
};

class TJsonString final : public TJsonBase {
public:
  static constexpr JsonKind kKind = JsonKind::jsString;
  TJsonString() = default;
  explicit TJsonString(std::u16string_view value);
  // CESU-8 bytes (json_cesu8.h), taken with their allocator.
  explicit TJsonString(std::pmr::string cesu8) : text_(std::move(cesu8)) {}
  JsonKind KindOf() const override { return kKind; }
  std::u16string Value() const;
  // The value as CESU-8: the same as the text itself when that is ASCII.
  std::string_view Cesu8() const { return text_; }

private:
  std::pmr::string text_;
};

class TJsonBoolean final : public TJsonBase {
public:
  static constexpr JsonKind kKind = JsonKind::jsBoolean;
  explicit TJsonBoolean(bool value = false) : value_(value) {}
  JsonKind KindOf() const override { return kKind; }
  bool Value() const { return value_; }

private:
  bool value_;
};

class TJsonNull final : public TJsonBase {
public:
  static constexpr JsonKind kKind = JsonKind::jsNull;
  JsonKind KindOf() const override { return kKind; }
};

// One name and the value that it owns; the children of an object.
class TJsonPair final : public TJsonBase {
public:
  TJsonPair(std::u16string_view name, std::unique_ptr<TJsonBase> value);
  // The name as CESU-8 bytes, taken with their allocator.
  TJsonPair(std::pmr::string&& name, std::unique_ptr<TJsonBase> value);
  TJsonPair(TJsonPair&& other) noexcept;
  TJsonPair& operator=(TJsonPair&& other) noexcept;

  std::u16string Name() const;
  // The name as CESU-8 (json_cesu8.h).
  std::string_view NameCesu8() const { return name_; }
  const TJsonBase* Value() const { return value_.get(); }

private:
  friend class TJsonObject;

  std::pmr::string name_;
  std::unique_ptr<TJsonBase> value_;
};

// The value taken as the concrete kind T: null stays null, another kind raises EInvalidCast.
template <class T>
const T* JsonAs(const TJsonBase* value) {
  if (!value) return nullptr;
  if (value->KindOf() != T::kKind) throw EInvalidCast(value->KindOf(), T::kKind);
  return static_cast<const T*>(value);
}

}  // namespace corvane
