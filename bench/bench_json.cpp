// Parses and reads a generated update manifest of 50 000 entries with our parser and with
// nlohmann::json in the same run, and prints the median throughput of each and their ratio.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/json_list.h"
#include "json/json_object.h"
#include "json/json_parser.h"

namespace {

constexpr int kEntries = 50'000;
constexpr int kRounds = 9;

// The manifest as a publisher writes it: one entry object per line, paths with backslashes.
std::string MakeManifest() {
  // Written as JSON text, a backslash escaped by another.
  static const char* const kFolders[] = {"Data\\\\Map", "Data\\\\Texture\\\\Character", "Data\\\\Sound\\\\Music",
                                         "Bin"};
  // A fixed seed makes every run build the same manifest; next advances a 64-bit linear
  // congruential state and returns its top 31 bits.
  uint64_t seed = 0x9E3779B97F4A7C15u;
  const auto next = [&seed] {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return static_cast<uint32_t>(seed >> 33);
  };
  std::string text = "[\r\n";
  char line[256];
  for (int i = 0; i < kEntries; ++i) {
    char hash[33];
    for (int h = 0; h < 32; ++h) hash[h] = "0123456789abcdef"[next() % 16];
    hash[32] = '\0';
    // About two entries in three get IsZip true.
    const bool zip = next() % 3 != 0;
    // Each doubled backslash pair in the format puts an escaped backslash into the JSON text, and
    // the last entry gets no comma so the array stays valid; sizes stay under 50 000 000, so they
    // fit the int32_t both walkers read.
    std::snprintf(line, sizeof line, "{\"File\":\"%s\\\\file_%05d.dat\",\"Hash\":\"%s\",\"Size\":%u,\"IsZip\":%s}%s\r\n",
                  kFolders[i % 4], i, hash, next() % 50'000'000, zip ? "true" : "false", i + 1 < kEntries ? "," : "");
    text += line;
  }
  return text + "]\r\n";
}

// What both sides compute from each entry, so that no work can be skipped.
struct Digest {
  uint64_t sum = 0;
  void Add(const std::string& file, const std::string& hash, int32_t size, bool zip) {
    // Multiplying by 31 before each addition makes the sum depend on the entries' order, so both
    // walkers must visit them in the same order; file.back() and hash[31] rely on a nonempty name
    // and a 32-character hash, which every generated entry has.
    sum = sum * 31 + file.size() + static_cast<unsigned char>(file.back()) + static_cast<unsigned char>(hash[31]) +
          static_cast<uint32_t>(size) + zip;
  }
};

uint64_t OursParseAndWalk(const std::string& text) {
  using namespace corvane;
  Digest digest;
  const auto root = TJson::ParseDocument(text);
  const TJsonList* list = JsonAs<TJsonList>(root.get());
  // When the root is not a list, the loop does nothing and the digest stays 0, which main then
  // reports as differing results.
  for (int32_t i = 0; list && i < list->ElementCount(); ++i) {
    const TJsonObject* entry = JsonAs<TJsonObject>(list->ElementAt(i));
    digest.Add(entry->TextByName("File"), entry->TextByName("Hash"), entry->IntByName("Size"),
               entry->FlagByName("IsZip"));
  }
  return digest.sum;
}

uint64_t PeerParseAndWalk(const std::string& text) {
  Digest digest;
  // nlohmann::json throws on malformed text, and at() throws on a missing key, so an uncaught
  // exception ends the program instead of returning a digest.
  const nlohmann::json root = nlohmann::json::parse(text);
  for (const nlohmann::json& entry : root) {
    digest.Add(entry.at("File").get<std::string>(), entry.at("Hash").get<std::string>(),
               entry.at("Size").get<int32_t>(), entry.at("IsZip").get<bool>());
  }
  return digest.sum;
}

// The parsed tree is destroyed before work returns, so freeing it is timed along with parsing and
// walking.
double Seconds(const std::function<uint64_t()>& work, uint64_t& result) {
  const auto start = std::chrono::steady_clock::now();
  result = work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // Takes the upper of the two middle values for an even count; with kRounds 9 it is the fifth
  // smallest time.
  return values[values.size() / 2];
}

}  // namespace

int main() {
  const std::string text = MakeManifest();
  const double megabytes = static_cast<double>(text.size()) / 1e6;
  std::printf("manifest: %d entries, %.2f MB; %d rounds of parse + walk + free each\n", kEntries, megabytes, kRounds);

  std::vector<double> ours, peer;
  uint64_t ours_result = 0, peer_result = 0;
  // The two parsers alternate within each round, so any slow change in the machine during the run
  // touches both alike.
  for (int round = 0; round < kRounds; ++round) {
    ours.push_back(Seconds([&] { return OursParseAndWalk(text); }, ours_result));
    peer.push_back(Seconds([&] { return PeerParseAndWalk(text); }, peer_result));
  }
  if (ours_result != peer_result) {
    std::printf("results differ: %llu vs %llu\n", static_cast<unsigned long long>(ours_result),
                static_cast<unsigned long long>(peer_result));
    return 1;
  }
  const double ours_rate = megabytes / Median(ours);
  const double peer_rate = megabytes / Median(peer);
  std::printf("corvane json:   %8.1f MB/s (median)\n", ours_rate);
  std::printf("nlohmann::json: %8.1f MB/s (median)\n", peer_rate);
  std::printf("ratio ours/nlohmann: %.2f\n", ours_rate / peer_rate);
  return 0;
}
