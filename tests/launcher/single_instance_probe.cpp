// A launcher start reduced to its single-instance claim, for tests that need many processes.
// single_instance_probe NAME REQUESTS MARKER: claims NAME. Reached another start: exit 10. Holder:
// writes the file MARKER, then exits 0 once REQUESTS show requests have reached its window (1 when
// they have not come within a minute).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "launcher/single_instance.h"
#include "ui/headless/headless_waiter.h"
#include "ui/message_loop.h"
#include "ui/messages.h"
#include "ui/window.h"

int main(int argc, char** argv) {
  using namespace corvane;
  if (argc != 4) return 2;
  std::unique_ptr<SingleInstance> instance = SingleInstance::Claim(argv[1]);
  if (!instance) return 10;
  if (FILE* marker = std::fopen(argv[3], "w")) std::fclose(marker);
  const int wanted = std::atoi(argv[2]);
  int shown = 0;
  MessageLoop loop(std::make_unique<HeadlessWaiter>());
  Window window(loop, argv[1], [&](const Message& message) { shown += message.message == WM_SHOWLAUNCHER; });
  instance->ForwardShowRequestsTo(window.Handle());
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (shown < wanted && std::chrono::steady_clock::now() < give_up) {
    loop.WaitMessage(100);
    loop.PumpPending();
  }
  return shown == wanted ? 0 : 1;
}
