#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "platform/clock.h"
#include "ui/headless/headless_waiter.h"
#include "ui/message.h"
#include "ui/message_loop.h"

namespace corvane::test {

// A payload that counts how many of its kind are alive, to show that each is freed exactly once.
class CountedPayload final : public MessagePayload {
public:
  explicit CountedPayload(int value) : value_(value) { live_.fetch_add(1); }
  ~CountedPayload() override { live_.fetch_sub(1); }
  CountedPayload(const CountedPayload&) = delete;
  CountedPayload& operator=(const CountedPayload&) = delete;

  int Value() const { return value_; }
  static int Live() { return live_.load(); }

private:
  int value_;
  static inline std::atomic<int> live_{0};
};

struct Received {
  uint32_t message;
  MessageParam wparam;
  MessageParam lparam;
  friend bool operator==(const Received&, const Received&) = default;
  friend void PrintTo(const Received& r, std::ostream* os) {
    *os << "{0x" << std::hex << r.message << std::dec << ", " << r.wparam << ", " << r.lparam << "}";
  }
};

// A headless loop on a fake clock, and a handler that records what a window receives.
class HeadlessLoopTest : public ::testing::Test {
protected:
  MessageHandler Recorder() {
    return [this](const Message& message) {
      received_.push_back(Received{message.message, message.wparam, message.lparam});
    };
  }

  FakeClock clock_;
  MessageLoop loop_{std::make_unique<HeadlessWaiter>(), clock_};
  std::vector<Received> received_;
};

}  // namespace corvane::test
