/*
 * Holds each group's lines in a map ordered by group number, and moves them into the shared log
 * only once that group and every lower-numbered one are closed, all under one mutex. Take flushes
 * open groups too, in number order.
 */
#include "update/ordered_log.h"

#include <utility>

namespace corvane {

OrderedLog::Group OrderedLog::Open() {
  const std::lock_guard lock(mutex_);
  const Group group = next_++;
  pending_.emplace(group, Pending{});
  return group;
}

void OrderedLog::Add(Group group, std::string line) {
  const std::lock_guard lock(mutex_);
  const auto found = pending_.find(group);
  // A closed group that has joined already: the line is late, not lost.
  if (found == pending_.end()) {
    lines_.push_back(std::move(line));
    return;
  }
  found->second.lines.push_back(std::move(line));
}

void OrderedLog::Close(Group group) {
  const std::lock_guard lock(mutex_);
  const auto found = pending_.find(group);
  if (found == pending_.end()) return;
  found->second.closed = true;
  JoinClosedLocked();
}

void OrderedLog::AddAlone(std::string line) {
  const Group group = Open();
  Add(group, std::move(line));
  Close(group);
}

std::vector<std::string> OrderedLog::Take() {
  const std::lock_guard lock(mutex_);
  for (auto& [group, pending] : pending_) {
    for (std::string& line : pending.lines) lines_.push_back(std::move(line));
  }
  pending_.clear();
  return std::exchange(lines_, {});
}

void OrderedLog::JoinClosedLocked() {
  // Only the front group can join. With groups 0, 1 and 2 open, closing 2 joins nothing; closing 0
  // joins 0; closing 1 then joins 1 and 2.
  while (!pending_.empty() && pending_.begin()->second.closed) {
    for (std::string& line : pending_.begin()->second.lines) lines_.push_back(std::move(line));
    pending_.erase(pending_.begin());
  }
}

}  // namespace corvane
