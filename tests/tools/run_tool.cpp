/*
 * Polls the background tool every 10 milliseconds until it ends or the limit passes, then answers
 * -1.
 */
#include "tools/run_tool.h"

#include <thread>

namespace corvane::test {

int BackgroundTool::Wait(std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (HasEnded()) return *exit_code_;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

}  // namespace corvane::test
