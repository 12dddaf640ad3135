/*
 * Hands out scripted receive pieces through a buffer capped at the block socket's buffer size.
 * ReceiveMore moves the next slice of the current piece into buffer_, and ReadLine and ReadBytes
 * consume from the front of buffer_, receiving only when what is buffered does not suffice.
 * next_receive_ and next_offset_ track how far the pieces are used, so a piece larger than the
 * free room is taken over several receives.
 */
#include "support/memory_http_input.h"

#include <algorithm>

#include "net/http/block_socket.h"

namespace corvane::test {
namespace {

constexpr size_t kBufferSize = TBlockSocket::kBufferSize;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

MemoryHttpInput::MemoryHttpInput(std::vector<std::string> receives) : receives_(std::move(receives)) {}

bool MemoryHttpInput::ReceiveMore() {
  // An empty piece still gets past here: count is 0, the piece is consumed and false is returned,
  // like a receive that timed out.
  if (buffer_.size() >= kBufferSize || next_receive_ >= receives_.size()) return false;
  const std::string& piece = receives_[next_receive_];
  // Example: with a buffer size of 9216, a 10000-byte piece going into an empty buffer gives 9216
  // bytes now and leaves next_offset_ at 9216 for the next receive.
  const size_t count = std::min(piece.size() - next_offset_, kBufferSize - buffer_.size());
  buffer_.append(piece, next_offset_, count);
  next_offset_ += count;
  if (next_offset_ == piece.size()) {
    ++next_receive_;
    next_offset_ = 0;
  }
  return count > 0;
}

int MemoryHttpInput::ReadBytes(int wanted, std::string_view& view) {
  // A zero, negative or oversized request asks for a whole buffer.
  if (wanted <= 0 || wanted > static_cast<int>(kBufferSize)) wanted = static_cast<int>(kBufferSize);
  // At most one receive per call, so fewer bytes than wanted may come back, and 0 once the pieces
  // are used up or an empty piece came.
  if (buffer_.size() < static_cast<size_t>(wanted)) ReceiveMore();
  const size_t count = std::min(static_cast<size_t>(wanted), buffer_.size());
  // The bytes are copied to taken_ so that view stays valid after buffer_ is erased, until the
  // next ReadBytes.
  taken_.assign(buffer_, 0, count);
  buffer_.erase(0, count);
  view = taken_;
  return static_cast<int>(count);
}

bool MemoryHttpInput::ReadLine(std::string& line) {
  line.clear();
  size_t scanned = 0;
  for (;;) {
    // Scanning resumes after the bytes already checked, so a receive does not make them be
    // searched again.
    const auto found = std::find_if(buffer_.begin() + static_cast<std::ptrdiff_t>(scanned), buffer_.end(), IsLineEnd);
    if (found != buffer_.end()) {
      const size_t end = static_cast<size_t>(found - buffer_.begin());
      // A line end as the last buffered byte may be the first half of a pair, so one more receive
      // is tried; when none comes and the buffer is full, the line cannot be finished and the read
      // fails.
      if (end + 1 == buffer_.size() && !ReceiveMore() && buffer_.size() == kBufferSize) return false;
      line.assign(buffer_, 0, end);
      // CR LF and LF CR count as one line end, while CR CR or LF LF end an empty line too.
      const bool pair = end + 1 < buffer_.size() && IsLineEnd(buffer_[end + 1]) && buffer_[end + 1] != buffer_[end];
      buffer_.erase(0, end + (pair ? 2 : 1));
      return true;
    }
    scanned = buffer_.size();
    // Without a line end no partial line is returned, whether the peer closed or the buffer is
    // full.
    if (!ReceiveMore()) return false;
  }
}

size_t MemoryHttpInput::Unread() const {
  size_t count = buffer_.size();
  for (size_t i = next_receive_; i < receives_.size(); ++i) count += receives_[i].size();
  // next_offset_ is subtracted because that part of the current piece already sits in buffer_.
  return count - next_offset_;
}

std::vector<std::string> SplitEvery(std::string_view bytes, size_t piece_size) {
  // A size of 0 would never advance the loop. An empty input gives one empty piece here but no
  // pieces for a nonzero size.
  if (piece_size == 0) return {std::string(bytes)};
  std::vector<std::string> pieces;
  for (size_t at = 0; at < bytes.size(); at += piece_size) pieces.emplace_back(bytes.substr(at, piece_size));
  return pieces;
}

}  // namespace corvane::test
