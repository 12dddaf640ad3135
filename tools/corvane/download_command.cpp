/*
 * Runs one resumable, multi-connection THttpDownload from the command line and reports how it
 * ended. ReadSettings checks the arguments and fills Settings. RunDownloadCommand connects the
 * download's completion and error callbacks to a shared atomic and installs SIGINT/SIGTERM
 * handlers. Drive then polls the download, checking timeouts and redrawing progress, until a
 * callback or a signal stops it. Results are copied out before the download is destroyed, and the
 * handlers are reset before anything is printed.
 */
#include "corvane/download_command.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <thread>

#include "corvane/command_line.h"
#include "corvane/commands.h"
#include "corvane/printable_text.h"
#include "corvane/terminal_progress.h"
#include "net/http/http_download.h"
#include "net/http/http_header.h"
#include "platform/codepage.h"

namespace corvane::tool {
namespace {

constexpr const char* kUsage =
    "usage: corvane download URL [DIR] [--connections N] [--expected-size BYTES] [--address A ...]\n"
    "  URL              an http:// address of a file\n"
    "  DIR              the folder that receives the file (default: the current folder)\n"
    "  --connections    parallel connections, 1 to 255 (default 5)\n"
    "  --expected-size  fail when the server announces another size\n"
    "  --address        connect to this host or dotted address instead of the URL's host; repeat\n"
    "                   it to spread the connections over several\n"
    "An interrupted download (Ctrl-C) keeps what it has; the next run fetches only the rest.\n";

constexpr auto kPollPeriod = std::chrono::milliseconds(10);
constexpr int kExitInterrupted = 130;

// Set only by OnInterrupt; volatile sig_atomic_t is the type a signal handler may write.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) { interrupted = 1; }

int Usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "corvane download: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

struct Settings {
  std::string url;
  std::string folder = "./";
  uint8_t connections = 5;
  // Stays 0 when --expected-size is absent; Start receives it either way.
  int64_t expected_size = 0;
  std::vector<std::string> addresses;
};

std::optional<std::string> ReadSettings(const CommandLine& line, Settings& settings) {
  if (!line.ok()) return line.error();
  // An empty string makes Usage print only the usage text; nullopt means the settings are
  // complete.
  if (line.positional().empty() || line.positional().size() > 2) return std::string();
  settings.url = Utf8ToAnsi(line.positional()[0]);
  THttpHeader request;
  request.SetRequest("GET", settings.url);
  if (request.Port == 0) return "not an http:// URL: " + line.positional()[0];
  if (line.positional().size() == 2) settings.folder = Utf8ToAnsi(line.positional()[1]);
  if (const std::optional<std::string> text = line.Value("connections")) {
    const std::optional<unsigned long long> count = ParseCount(*text);
    // Keeping the value in 1 to 255 lets it fit the uint8_t field; "0" and "300" are refused.
    if (!count || *count < 1 || *count > 255) return "--connections takes a number from 1 to 255";
    settings.connections = static_cast<uint8_t>(*count);
  }
  if (const std::optional<std::string> text = line.Value("expected-size")) {
    const std::optional<unsigned long long> size = ParseCount(*text);
    // The cap at INT64_MAX lets the cast to int64_t keep the value.
    if (!size || *size > static_cast<unsigned long long>(INT64_MAX)) return "--expected-size takes a byte count";
    settings.expected_size = static_cast<int64_t>(*size);
  }
  // Every --address is kept, in the order given.
  for (const std::string& address : line.Values("address")) settings.addresses.push_back(Utf8ToAnsi(address));
  return std::nullopt;
}

enum class Ending { kComplete, kError, kInterrupted };

// Polls the download as the update engine does until one of its events fires or the user stops it.
Ending Drive(THttpDownload& download, const std::atomic<int>& ended) {
  TerminalProgress progress;
  const auto show = [&] {
    const int64_t size = download.FileSize();
    progress.Update(AnsiToUtf8(download.FileName()), static_cast<uint64_t>(download.WrittenBytes()),
                    static_cast<uint64_t>(size > 0 ? size : 0));
  };
  // Each 10 ms tick checks timeouts and redraws; the loop ends at the first callback or signal.
  while (ended.load() == 0 && interrupted == 0) {
    download.CheckTimeouts();
    show();
    std::this_thread::sleep_for(kPollPeriod);
  }
  // One more redraw after completion, so the bar shows the final byte count.
  if (ended.load() == 1) show();
  progress.Finish();
  // Completion wins over an interrupt that arrived in the same tick.
  if (ended.load() == 1) return Ending::kComplete;
  return ended.load() == 2 ? Ending::kError : Ending::kInterrupted;
}

}  // namespace

int RunDownloadCommand(const std::vector<std::string>& args) {
  const CommandLine line(args, {"connections", "expected-size", "address"});
  Settings settings;
  if (const std::optional<std::string> problem = ReadSettings(line, settings)) return Usage(*problem);

  // Cleared before the handlers are installed, so an earlier interrupt in this process does not
  // end this run at once.
  interrupted = 0;
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  // 0 while running, 1 completed, 2 failed. It is declared outside the block so it outlives the
  // download whose callbacks write it.
  std::atomic<int> ended{0};
  Ending ending = Ending::kInterrupted;
  std::string file_name;  // with its folder
  std::string error_text;
  int64_t kept = 0;
  int64_t size = 0;
  {
    THttpDownload download(settings.connections);
    download.OnComplete = [&](THttpDownload&) { ended = 1; };
    download.OnError = [&](THttpDownload&) { ended = 2; };
    download.SetAddresses(settings.addresses);
    download.Start(settings.url, settings.folder, settings.expected_size);
    ending = Drive(download, ended);
    // These are copied inside the block because the download is destroyed at its end.
    file_name = download.Folder() + download.FileName();
    error_text = download.ErrorText();
    kept = download.ReceivedBytes();
    size = download.FileSize();
  }
  // A file moved into place while the stop ended the download is reported by then.
  if (ended.load() == 1) ending = Ending::kComplete;
  // Default handling comes back before the report, so a second Ctrl-C now ends the process.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  switch (ending) {
    case Ending::kComplete:
      std::printf("%s\n", PrintableText(AnsiToUtf8(file_name)).c_str());
      return kExitOk;
    case Ending::kError:
      std::fprintf(stderr, "corvane download: %s\n", PrintableText(AnsiToUtf8(error_text)).c_str());
      return kExitFailed;
    case Ending::kInterrupted:
      // Goes to stderr with kept from ReceivedBytes and size from FileSize, as the download last
      // reported them.
      std::fprintf(stderr, "corvane download: interrupted with %lld of %lld bytes; run it again to fetch the rest\n",
                   static_cast<long long>(kept), static_cast<long long>(size));
      return kExitInterrupted;
  }
  return kExitFailed;
}

}  // namespace corvane::tool
