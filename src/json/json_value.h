#pragma once

#include <cstdint>
#include <memory>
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

// Root of all values. Containers own their children (values through std::unique_ptr) and take
// their descendants apart iteratively on destruction, so nesting depth never costs stack.
class TJsonBase {
public:
  TJsonBase() = default;
  TJsonBase(const TJsonBase&) = delete;
  TJsonBase& operator=(const TJsonBase&) = delete;
  virtual ~TJsonBase() = default;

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
};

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
  explicit TJsonString(std::u16string value) : value_(std::move(value)) {}
  JsonKind KindOf() const override { return kKind; }
  const std::u16string& Value() const { return value_; }

private:
  std::u16string value_;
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
  TJsonPair(std::u16string name, std::unique_ptr<TJsonBase> value);
  TJsonPair(TJsonPair&& other) noexcept;
  TJsonPair& operator=(TJsonPair&& other) noexcept;

  const std::u16string& Name() const { return name_; }
  const TJsonBase* Value() const { return value_.get(); }

private:
  friend class TJsonObject;

  std::u16string name_;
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
