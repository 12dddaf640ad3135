#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace corvane {

// The run log's lines, kept in the order of the work rather than of the threads: the lines of
// one entry (its download, then its unpacking and digest on the finisher's thread) form a group,
// and a group's lines join the log only when every earlier group is closed. Thread-safe.
class OrderedLog {
public:
  using Group = uint64_t;

  Group Open();
  void Add(Group group, std::string line);
  // The group's lines may join the log.
  void Close(Group group);
  // A line of its own, after everything opened before it.
  void AddAlone(std::string line);
  // Every line, open groups' in their order too; the log is empty afterwards.
  std::vector<std::string> Take();

private:
  struct Pending {
    std::vector<std::string> lines;
    bool closed = false;
  };
  void JoinClosedLocked();

  std::mutex mutex_;
  Group next_ = 0;
  std::map<Group, Pending> pending_;
  std::vector<std::string> lines_;
};

}  // namespace corvane
