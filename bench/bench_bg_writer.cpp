// The background file writer filling a partial file as a download does: five threads hand it 1 MiB
// blocks of ranges spread over the file. Prints the seconds from the first block to the writer
// closed: with write-through; with ordinary writes and one flush at the close (both leave the file
// on the disk, as a resume record needs); with ordinary writes alone (what a completed download
// needs). Each mode runs `rounds` times, alternating, and the medians are printed.
// usage: bench_bg_writer FILE [MIB [ROUNDS]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "net/http/bg_file_stream.h"

namespace {

constexpr size_t kBlock = 1048576;
constexpr int kThreads = 5;

enum class Mode { kWriteThrough, kFlushAtClose, kNoFlush };

double WriteFile(const std::string& path, size_t mib, Mode mode) {
  std::remove(path.c_str());
  const std::string block(kBlock, 'w');
  const auto start = std::chrono::steady_clock::now();
  corvane::TBGFileStream::Options options;
  options.write_through = mode == Mode::kWriteThrough;
  corvane::TBGFileStream writer(path, {}, options);
  if (!writer.IsOpen()) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    std::exit(1);
  }
  // Thread t fills the t-th fifth of the file from its start, as the workers fill their ranges.
  const size_t per_thread = mib / kThreads;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (size_t i = 0; i < per_thread; ++i) {
        writer.Write(block.data(), block.size(), static_cast<int64_t>((t * per_thread + i) * kBlock));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  if (!writer.Close(mode != Mode::kNoFlush)) {
    std::fprintf(stderr, "writing %s failed: %s\n", path.c_str(), writer.ErrorText().c_str());
    std::exit(1);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::remove(path.c_str());
  return seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_bg_writer FILE [MIB [ROUNDS]]\n");
    return 2;
  }
  const size_t mib = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 256;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  const Mode modes[] = {Mode::kWriteThrough, Mode::kFlushAtClose, Mode::kNoFlush};
  const char* const names[] = {"write-through", "ordinary + one flush", "ordinary, no flush"};
  std::vector<double> seconds[3];
  for (int round = 0; round < rounds; ++round) {
    for (int i = 0; i < 3; ++i) {
      const int m = (i + round) % 3;
      seconds[m].push_back(WriteFile(argv[1], mib, modes[m]));
    }
  }
  const double flushed = Median(seconds[1]);
  for (int m = 0; m < 3; ++m) {
    const double median = Median(seconds[m]);
    std::printf("%-22s %zu MiB: median %.3f s (%5.0f MiB/s), %.2f x ordinary + one flush\n", names[m], mib, median,
                static_cast<double>(mib) / median, median / flushed);
  }
  return 0;
}
