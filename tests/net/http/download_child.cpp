// Downloads URL into DIR over CONNECTIONS connections, driving the download as the update engine
// does, until the file is complete (exit 0) or the download fails (exit 1). The crash test kills
// it midway.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "net/http/http_download.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  corvane::THttpDownload download(static_cast<uint8_t>(std::stoi(argv[3])));
  std::atomic<int> ended{0};
  download.OnComplete = [&](corvane::THttpDownload&) { ended = 1; };
  download.OnError = [&](corvane::THttpDownload&) { ended = 2; };
  download.Start(argv[1], argv[2], 0);
  while (ended.load() == 0) {
    download.CheckTimeouts();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ended.load() == 1 ? 0 : 1;
}
