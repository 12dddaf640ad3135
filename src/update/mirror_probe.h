#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/http/http_get_document.h"
#include "platform/auto_reset_event.h"

namespace corvane {

// Mirrors: the few addresses of the update host that serve the current manifest and answer
// fastest; every download of a run connects to them in turn.

inline constexpr size_t kMaxMirrors = 4;
// After the fastest, a mirror is taken only when its probe delay is below this.
inline constexpr int32_t kMirrorDelayLimit = 1500;
// Probe addresses and digests are short texts of at most these lengths.
inline constexpr size_t kProbeAddressChars = 15;
inline constexpr size_t kProbeDigestChars = 32;

// One probe's finding, filled in by the probe itself except for the address.
struct ProbeRecord {
  std::string ProbeAddress;  // dotted IPv4
  std::string ProbeDigest;   // MD5 text of the document received; empty when the fetch failed
  int32_t ProbeDelay = 0;    // half the milliseconds the probe took
};

struct ProbeResult {
  std::string address;
  int32_t delay = 0;
};

// The mirrors chosen from matching probe results: by delay, smallest first (ties in their
// order), at most kMaxMirrors; the fastest always, the others only when below kMirrorDelayLimit.
std::vector<std::string> SelectMirrors(std::vector<ProbeResult> results);

// The mirror at cursor, the cursor wrapping to 0 when at or past the end, then advanced; empty
// for an empty list.
std::string NextMirrorAddress(const std::vector<std::string>& mirrors, int32_t& cursor);

// Fetches one document from one address on a thread of its own, measures how long that took by
// MsTicks, and reports once at the end. Its owner aborts and joins it at destruction.
class TCheckThread {
public:
  using Report = std::function<void(const ProbeRecord& record)>;

  // Starts at once. address is cut to kProbeAddressChars characters.
  TCheckThread(std::string address, Report report, std::string url);
  ~TCheckThread();
  TCheckThread(const TCheckThread&) = delete;
  TCheckThread& operator=(const TCheckThread&) = delete;

  // Any thread: ends the fetch as failed; a document that arrives anyway is not digested.
  void Abort();

private:
  void Body();

  ProbeRecord record_;
  std::string probe_url_;
  Report report_;
  std::atomic<bool> stop_{false};
  THttpGetDocument probe_fetch_;
  std::thread thread_;  // last: it uses everything above
};

// The probe rounds of one update run. The run's thread starts rounds, waits and selects; the
// probes report on their own threads; Stop may come from the window's thread. Probes are not
// stopped when a round ends: a late report that matches still joins the results of the next
// selection. Destruction aborts and joins every probe, so no report outlives this object.
class TMirrorProbe {
public:
  // Told (reports received, probes started) after each report, under the probe lock.
  using Progress = std::function<void(int32_t done, int32_t started)>;

  explicit TMirrorProbe(Progress progress);
  ~TMirrorProbe();
  TMirrorProbe(const TMirrorProbe&) = delete;
  TMirrorProbe& operator=(const TMirrorProbe&) = delete;

  // Starts a probe of url per candidate; a report matches when its digest equals digest.
  // first_round resets the count of reports received.
  void StartRound(const std::vector<std::string>& candidates, const std::string& url, const std::string& digest,
                  bool first_round);
  // A first round of one candidate, address, known to serve the manifest: reported as a
  // matching probe would, without a fetch.
  void ReportKnownMatch(const std::string& address);
  // Waits until a matching report or the last report of the round has come, a stop, or
  // timeout_ms.
  void Wait(uint32_t timeout_ms);
  bool HasResults() const;
  // The mirrors chosen from the results so far (SelectMirrors); the results are discarded.
  std::vector<std::string> Select();
  // Any thread: later reports are dropped, waits end, probes are aborted.
  void Stop();

private:
  void ProbeReport(const ProbeRecord& record, int32_t round);

  Progress progress_;
  std::atomic<bool> stopped_{false};
  AutoResetEvent probe_event_;
  mutable std::mutex probe_lock_;
  int32_t probe_done_ = 0;
  int32_t probe_started_ = 0;
  int32_t round_ = 0;
  int32_t round_done_ = 0;
  std::string manifest_digest_;
  std::vector<ProbeResult> probe_results_;
  std::mutex probes_lock_;
  std::vector<std::unique_ptr<TCheckThread>> probes_;
};

}  // namespace corvane
