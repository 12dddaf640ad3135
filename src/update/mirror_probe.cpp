/*
 * Picks mirrors by racing probes. StartRound launches one TCheckThread per candidate; each fetches
 * the probe address from its server, digests the body and reports through ProbeReport, tagged with
 * its round. Reports whose digest equals the manifest's become results, and a match, the round's
 * last report or a stop sets the event that Wait blocks on. probe_lock_ guards the counters and
 * results, and probes_lock_ guards the thread list. Select then takes the results and
 * SelectMirrors ranks them by delay.
 */
#include "update/mirror_probe.h"

#include <algorithm>

#include "platform/clock.h"
#include "manifest/md5_text.h"

namespace corvane {

// Stable, so equal delays keep their report order. The fastest server is kept whatever its delay,
// so any match gives at least one mirror; the rest need a delay below kMirrorDelayLimit.
std::vector<std::string> SelectMirrors(std::vector<ProbeResult> results) {
  std::stable_sort(results.begin(), results.end(),
                   [](const ProbeResult& a, const ProbeResult& b) { return a.delay < b.delay; });
  std::vector<std::string> mirrors;
  for (const ProbeResult& result : results) {
    if (mirrors.size() == kMaxMirrors) break;
    if (mirrors.empty() || result.delay < kMirrorDelayLimit) mirrors.push_back(result.address);
  }
  return mirrors;
}

// Round robin: with two mirrors, the calls return the first, the second, then the first again,
// because a cursor past the end is reset to 0.
std::string NextMirrorAddress(const std::vector<std::string>& mirrors, int32_t& cursor) {
  if (cursor < 0 || static_cast<size_t>(cursor) >= mirrors.size()) cursor = 0;
  if (mirrors.empty()) return {};
  return mirrors[static_cast<size_t>(cursor++)];
}

TCheckThread::TCheckThread(std::string address, Report report, std::string url)
    : probe_url_(std::move(url)), report_(std::move(report)) {
  record_.ProbeAddress = address.substr(0, kProbeAddressChars);
  thread_ = std::thread([this] { Body(); });
}

// Aborted first, so a fetch still running ends and the join does not wait on it.
TCheckThread::~TCheckThread() {
  Abort();
  thread_.join();
}

void TCheckThread::Abort() {
  stop_.store(true);
  probe_fetch_.Abort();
}

void TCheckThread::Body() {
  try {
    const uint32_t t0 = MsTicks();
    record_.ProbeDigest.clear();
    record_.ProbeDelay = 0;
    bool fetched = false;
    try {
      fetched = probe_fetch_.Get(probe_url_, record_.ProbeAddress);
    } catch (const EInflateError&) {
      fetched = false;
    }
    if (fetched && !stop_.load()) record_.ProbeDigest = Md5Text(probe_fetch_.Document()).substr(0, kProbeDigestChars);
    // A failed fetch still reports, with an empty digest; the delay is half the elapsed ticks.
    record_.ProbeDelay = static_cast<int32_t>((MsTicks() - t0) / 2);
    report_(record_);
  } catch (...) {
    // A probe that cannot finish reports nothing; the run's wait has a limit.
  }
}

TMirrorProbe::TMirrorProbe(Progress progress) : progress_(std::move(progress)) {}

// The threads are taken out under the lock and destroyed outside it; each destructor aborts and
// joins its thread.
TMirrorProbe::~TMirrorProbe() {
  Stop();
  std::vector<std::unique_ptr<TCheckThread>> probes;
  {
    const std::lock_guard lock(probes_lock_);
    probes.swap(probes_);
  }
  probes.clear();
}

// The counters are set under probe_lock_, and it is released before any thread starts, since
// reports take that lock. probe_done_ counts across rounds and is reset only on a first round;
// round_done_ counts this round only.
void TMirrorProbe::StartRound(const std::vector<std::string>& candidates, const std::string& url,
                              const std::string& digest, bool first_round) {
  int32_t round = 0;
  {
    const std::lock_guard lock(probe_lock_);
    if (first_round) probe_done_ = 0;
    probe_started_ = static_cast<int32_t>(candidates.size());
    round = ++round_;
    round_done_ = 0;
    manifest_digest_ = digest;
    // A signal left by the end of an earlier round must not end this one.
    probe_event_.Reset();
  }
  const std::lock_guard lock(probes_lock_);
  for (const std::string& candidate : candidates) {
    // A stop in mid-round leaves the remaining candidates unprobed.
    if (stopped_.load()) return;
    probes_.push_back(std::make_unique<TCheckThread>(
        candidate, [this, round](const ProbeRecord& record) { ProbeReport(record, round); }, url));
  }
}

// Counts a finished one-server round, with the address as a result of delay 0, without starting a
// thread.
void TMirrorProbe::ReportKnownMatch(const std::string& address) {
  if (stopped_.load()) return;
  const std::lock_guard lock(probe_lock_);
  ++round_;
  probe_started_ = 1;
  probe_done_ = 1;
  round_done_ = 1;
  probe_results_.push_back({address.substr(0, kProbeAddressChars), 0});
  if (progress_) progress_(probe_done_, probe_started_);
}

void TMirrorProbe::Wait(uint32_t timeout_ms) {
  // Checked after the reset of StartRound, so a stop that came before is not lost.
  if (!stopped_.load()) probe_event_.Wait(timeout_ms);
}

bool TMirrorProbe::HasResults() const {
  const std::lock_guard lock(probe_lock_);
  return !probe_results_.empty();
}

// Takes the results, so a second call finds none until new reports arrive.
std::vector<std::string> TMirrorProbe::Select() {
  std::vector<ProbeResult> results;
  {
    const std::lock_guard lock(probe_lock_);
    results.swap(probe_results_);
  }
  return SelectMirrors(std::move(results));
}

void TMirrorProbe::Stop() {
  stopped_.store(true);
  probe_event_.Set();
  const std::lock_guard lock(probes_lock_);
  for (const std::unique_ptr<TCheckThread>& probe : probes_) probe->Abort();
}

void TMirrorProbe::ProbeReport(const ProbeRecord& record, int32_t round) {
  if (stopped_.load()) {
    probe_event_.Set();
    return;
  }
  bool wake = false;
  {
    const std::lock_guard lock(probe_lock_);
    // A failed fetch has no digest and matches nothing, even when digesting the manifest failed.
    const bool matches = !record.ProbeDigest.empty() && record.ProbeDigest == manifest_digest_;
    if (matches) probe_results_.push_back({record.ProbeAddress, record.ProbeDelay});
    ++probe_done_;
    // A late report of an earlier round still counts for progress, but not toward ending this
    // round.
    if (round == round_) ++round_done_;
    if (progress_) progress_(probe_done_, probe_started_);
    // Waiting on beyond a useless report would only let a stale or dead server end the round.
    wake = matches || (round == round_ && round_done_ >= probe_started_);
  }
  if (wake) probe_event_.Set();
}

}  // namespace corvane
