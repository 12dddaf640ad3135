#include "manifest/manifest_check.h"

#include <cmath>

#include "json/json_cesu8.h"
#include "json/json_list.h"
#include "json/json_object.h"
#include "json/json_parser.h"
#include "platform/codepage.h"

namespace corvane {
namespace {

ManifestCheck NotAManifest(std::string_view utf8) { return {ManifestVerdict::kNotAManifest, Utf8ToAnsi(utf8)}; }

// "第 3 项" and, when known, the entry's file: where the problem is.
std::string EntryPlace(int32_t index, const std::string& file) {
  std::string place = Utf8ToAnsi("第 ") + std::to_string(index + 1) + Utf8ToAnsi(" 项");
  if (!file.empty()) place += " (" + file + ") ";
  return place;
}

ManifestCheck Malformed(int32_t index, const std::string& file, std::string_view utf8_problem) {
  return {ManifestVerdict::kMalformed, EntryPlace(index, file) + Utf8ToAnsi(utf8_problem)};
}

bool IsKind(const TJsonBase* value, JsonKind kind) { return value == nullptr || value->KindOf() == kind; }

// The text of a string or of nothing, as the tree keeps it: ASCII reads as itself.
std::string_view Cesu8Of(const TJsonBase* text) {
  return text ? static_cast<const TJsonString*>(text)->Cesu8() : std::string_view();
}

// The problem of one entry, empty when it is sound. `file` is its "File" when that is a string.
std::string_view EntryProblem(const TJsonObject& entry, const TJsonBase*& file) {
  file = entry.ValueByCesu8Name("File");
  if (!IsKind(file, JsonKind::jsString)) {
    file = nullptr;
    return "的 \"File\" 不是字符串";
  }
  const TJsonBase* hash = entry.ValueByCesu8Name("Hash");
  if (!IsKind(hash, JsonKind::jsString)) return "的 \"Hash\" 不是字符串";
  if (!IsKind(entry.ValueByCesu8Name("IsZip"), JsonKind::jsBoolean)) return "的 \"IsZip\" 不是布尔值";
  const TJsonBase* size = entry.ValueByCesu8Name("Size");
  if (!IsKind(size, JsonKind::jsNumber)) return "的 \"Size\" 不是数字";
  if (size != nullptr) {
    const long double bytes = std::trunc(static_cast<const TJsonNumber*>(size)->Value());
    if (bytes < 0) return "的大小为负数";
    if (!(bytes <= kMaxEntrySize)) return "的大小超出范围";
  }
  // Only ASCII can be hexadecimal digits, in the tree as in code page 936.
  if (!IsDigestText(Cesu8Of(hash))) return "的 MD5 值不是 32 位十六进制数";
  return {};
}

}  // namespace

bool IsDigestText(std::string_view text) {
  if (text.size() != 32) return false;
  for (const char c : text) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

ManifestCheck CheckManifest(const TJsonBase* root) {
  if (root == nullptr) {
    return NotAManifest("不是 JSON 文档，或嵌套超过 " + std::to_string(TJson::kMaxDepth) + " 层");
  }
  if (root->KindOf() != JsonKind::jsList) return NotAManifest("不是列表");
  const int32_t count = root->ElementCount();
  if (count < 1) return NotAManifest("列表为空");
  for (int32_t i = 0; i < count; ++i) {
    const TJsonBase* element = root->ElementAt(i);
    if (element == nullptr || element->KindOf() != JsonKind::jsObject) return Malformed(i, {}, "不是对象");
    const TJsonBase* file = nullptr;
    const std::string_view problem = EntryProblem(*static_cast<const TJsonObject*>(element), file);
    if (!problem.empty()) return Malformed(i, AnsiOfCesu8(Cesu8Of(file)), problem);
    if (i == 0 && Cesu8Of(file).empty()) return NotAManifest("第 1 项没有文件名");
  }
  return {};
}

}  // namespace corvane
