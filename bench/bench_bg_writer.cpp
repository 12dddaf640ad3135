// The background file writer filling a partial file as a download does: five threads hand it 1 MiB
// blocks of ranges spread over the file. Prints the seconds from the first block to the file
// being on the disk, once with write-through and once with ordinary writes and one flush at the
// end, which both leave the partial file current on the disk for a resume record.
// usage: bench_bg_writer FILE [MIB]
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

double WriteFile(const std::string& path, size_t mib, bool write_through) {
  std::remove(path.c_str());
  const std::string block(kBlock, 'w');
  const auto start = std::chrono::steady_clock::now();
  corvane::TBGFileStream::Options options;
  options.write_through = write_through;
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
  if (!writer.Close()) {
    std::fprintf(stderr, "writing %s failed: %s\n", path.c_str(), writer.ErrorText().c_str());
    std::exit(1);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::remove(path.c_str());
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_bg_writer FILE [MIB]\n");
    return 2;
  }
  const size_t mib = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 256;
  const double ordinary = WriteFile(argv[1], mib, false);
  const double through = WriteFile(argv[1], mib, true);
  std::printf("%zu MiB: ordinary writes + flush %.3f s (%.0f MiB/s), write-through %.3f s (%.0f MiB/s), ratio %.2f\n",
              mib, ordinary, static_cast<double>(mib) / ordinary, through, static_cast<double>(mib) / through,
              through / ordinary);
  return 0;
}
