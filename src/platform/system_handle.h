#pragma once

#include <cstdint>
#include <utility>

namespace corvane {

// Owns one handle of the system (a descriptor on Linux, a HANDLE on Windows) and closes it once.
// Only the platform layer knows what the value means.
class SystemHandle {
public:
  using Native = std::intptr_t;
  static constexpr Native kNone = -1;

  SystemHandle() = default;
  explicit SystemHandle(Native handle) : handle_(handle) {}
  SystemHandle(SystemHandle&& other) noexcept : handle_(std::exchange(other.handle_, kNone)) {}
  SystemHandle& operator=(SystemHandle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.handle_, kNone));
    return *this;
  }
  SystemHandle(const SystemHandle&) = delete;
  SystemHandle& operator=(const SystemHandle&) = delete;
  ~SystemHandle() { reset(); }

  bool valid() const { return handle_ != kNone; }
  Native get() const { return handle_; }
  void reset(Native handle = kNone) {
    if (handle_ != kNone) CloseNative(handle_);
    handle_ = handle;
  }

private:
  static void CloseNative(Native handle);
  Native handle_ = kNone;
};

// Owns one socket of the system and closes it once, with the call the system closes sockets with.
class SocketHandle {
public:
  // Wide enough for a Windows SOCKET; a descriptor's -1 reads as kNone.
  using Native = std::uintptr_t;
  static constexpr Native kNone = ~Native{0};

  SocketHandle() = default;
  explicit SocketHandle(Native handle) : handle_(handle) {}
  SocketHandle(SocketHandle&& other) noexcept : handle_(std::exchange(other.handle_, kNone)) {}
  SocketHandle& operator=(SocketHandle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.handle_, kNone));
    return *this;
  }
  SocketHandle(const SocketHandle&) = delete;
  SocketHandle& operator=(const SocketHandle&) = delete;
  ~SocketHandle() { reset(); }

  bool valid() const { return handle_ != kNone; }
  Native get() const { return handle_; }
  void reset(Native handle = kNone) {
    if (handle_ != kNone) CloseNative(handle_);
    handle_ = handle;
  }
  static void CloseNative(Native handle);

private:
  Native handle_ = kNone;
};

}  // namespace corvane
