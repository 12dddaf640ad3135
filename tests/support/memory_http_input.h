#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "net/http/http_input.h"

namespace corvane::test {

// Response bytes held in memory and handed out the way a connection's receive buffer hands them
// out: each receive takes the next of the given pieces (as much of it as fits the 9216-byte
// buffer), and line and piece reads follow TBlockSocket's rules. An empty piece is a receive that
// got nothing in time; after the last piece the peer has closed.
class MemoryHttpInput final : public HttpInput {
public:
  explicit MemoryHttpInput(std::vector<std::string> receives);

  bool ReadLine(std::string& line) override;
  int ReadBytes(int wanted, std::string_view& view) override;

  // The bytes not yet read, buffered or still to come.
  size_t Unread() const;

private:
  bool ReceiveMore();

  std::vector<std::string> receives_;
  size_t next_receive_ = 0;
  size_t next_offset_ = 0;
  std::string buffer_;  // received, not yet read
  std::string taken_;   // the bytes of the last ReadBytes view
};

// The bytes cut into pieces of piece_size (the last may be shorter); one piece for 0.
std::vector<std::string> SplitEvery(std::string_view bytes, size_t piece_size);

}  // namespace corvane::test
