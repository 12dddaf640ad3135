/*
 * Shared behaviour of list and object. The typed getters read the value at a position through
 * ValueAt and hand it to the typed readers. Visiting walks the positions from 0 to ElementCount()
 * - 1 through NameAndValueAt. KeepArena ties a parsed document's arena to its root.
 */
#include "json/json_custom_list.h"

#include "json/json_arena.h"
#include "json/json_typed_read.h"

namespace corvane {

TJsonCustomList::TJsonCustomList() = default;
TJsonCustomList::~TJsonCustomList() = default;

// Replaces, and so frees, any arena held before.
void TJsonCustomList::KeepArena(std::unique_ptr<TJsonArena> arena) { arena_ = std::move(arena); }

int32_t TJsonCustomList::IntAt(int32_t index) const { return IntOf(ValueAt(index)); }
std::string TJsonCustomList::TextAt(int32_t index) const { return TextOf(ValueAt(index)); }
std::u16string TJsonCustomList::WideTextAt(int32_t index) const { return WideTextOf(ValueAt(index)); }
long double TJsonCustomList::FloatAt(int32_t index) const { return FloatOf(ValueAt(index)); }
bool TJsonCustomList::FlagAt(int32_t index) const { return FlagOf(ValueAt(index)); }

void TJsonCustomList::VisitElements(const TJsonVisitor& visitor) const {
  // An empty std::function means no visitor.
  if (!visitor) return;
  bool continue_visit = true;
  for (int32_t index = 0; index < ElementCount(); ++index) {
    const TJsonNamedValue step = NameAndValueAt(index);
    // Null values are skipped without calling the visitor.
    if (!step.value) continue;
    visitor(step.name, *step.value, continue_visit);
    // Checked after the call, so the element whose visit cleared the flag has still been seen.
    if (!continue_visit) return;
  }
}

}  // namespace corvane
