// The choice of mirrors for an update run's downloads.
#include "update/mirror_probe.h"
#include "manifest/update_addresses.h"
#include "update/update_thread.h"

namespace corvane {

void TUpdateThread::ChooseMirrors() {
  ProbeRound(HostAddresses(), true);
  if (StopRequested()) return;
  if (!probe_.HasResults()) ProbeRound(ResolveByPublicDns(), false);
  if (StopRequested()) return;
  mirror_addresses_ = probe_.Select();
}

void TUpdateThread::ProbeRound(const std::vector<std::string>& candidates, bool first_round) {
  // A single server that has just served the manifest of this run is the one mirror, however
  // fast it answers: a probe would fetch the whole manifest again only to find so.
  if (first_round && candidates.size() == 1 && !probe_.HasResults() &&
      candidates.front() == manifest_address_) {
    probe_.ReportKnownMatch(manifest_address_);
    return;
  }
  probe_.StartRound(candidates, ManifestAddress(base_url_, manifest_name_), manifest_digest_, first_round);
  if (!candidates.empty()) probe_.Wait(options_.probe_wait_ms);
}

std::string TUpdateThread::NextMirrorAddress() { return corvane::NextMirrorAddress(mirror_addresses_, mirror_cursor_); }

}  // namespace corvane
