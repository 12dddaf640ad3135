#pragma once

#include <string>
#include <string_view>

#include "net/http/block_socket.h"

namespace corvane {

// Where the bytes of a response come from: the line and piece reads of a connection's receive
// buffer. The response readers take this rather than the socket, so that they can also run over
// bytes held in memory.
class HttpInput {
public:
  virtual ~HttpInput() = default;
  // The next line without its terminator; false when the input ends or fails first.
  virtual bool ReadLine(std::string& line) = 0;
  // A view of up to wanted bytes (at most TBlockSocket::kBufferSize), valid until the next read;
  // fewer when no more arrived in time, 0 or less when nothing did.
  virtual int ReadBytes(int wanted, std::string_view& view) = 0;
};

class BlockSocketInput final : public HttpInput {
public:
  explicit BlockSocketInput(TBlockSocket& socket) : socket_(socket) {}

  bool ReadLine(std::string& line) override { return socket_.ReadLine(line); }
  int ReadBytes(int wanted, std::string_view& view) override { return socket_.ReadBytes(wanted, view); }

private:
  TBlockSocket& socket_;
};

}  // namespace corvane
