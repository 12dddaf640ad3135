// The manifest fetch of an update run: which servers are asked, in which order, and what is kept.
#include <memory>

#include "json/json_parser.h"
#include "net/http/body_inflate.h"
#include "net/http/http_get_document.h"
#include "platform/fs.h"
#include "update/md5_text.h"
#include "update/update_addresses.h"
#include "update/update_texts.h"
#include "update/update_thread.h"

namespace corvane {

bool TUpdateThread::FetchManifest() {
  CreateFolders(FolderOf(check_.LauncherFolder() + std::string(kLocalManifestName)));
  const std::vector<std::string> candidates = mirror_addresses_.empty() ? HostAddresses() : mirror_addresses_;
  if (FetchFromCandidates(candidates)) return true;
  if (StopRequested()) return false;
  mirror_addresses_.clear();
  return FetchFromCandidates(ResolveByPublicDns());
}

// The last candidate first. A manifest that arrives but cannot be stored ends the search: no
// other server can help with that, and asking the public resolvers would be for nothing.
bool TUpdateThread::FetchFromCandidates(const std::vector<std::string>& candidates) {
  const uint32_t n = static_cast<uint32_t>(candidates.size());
  for (uint32_t k = n; k-- > 0 && !StopRequested();) {
    PostTotalProgress(n - k, n);
    switch (FetchManifestFrom(candidates[k])) {
      case ManifestOutcome::kAccepted:
        return true;
      case ManifestOutcome::kNotStored:
        return false;
      case ManifestOutcome::kRefused:
        break;
    }
  }
  return false;
}

TUpdateThread::ManifestOutcome TUpdateThread::FetchManifestFrom(const std::string& address) {
  const FetchedDocument fetched = FetchDocument(ManifestAddress(base_url_, manifest_name_), address);
  if (StopRequested()) return ManifestOutcome::kRefused;
  if (!fetched.ok) {
    DebugOutput(address + ": " + fetched.reason);
    PostStatus(fetched.error_text);
    return ManifestOutcome::kRefused;
  }
  manifest_digest_ = Md5Text(fetched.body);
  const std::unique_ptr<TJsonBase> root = TJson::ParseDocument(fetched.body);
  if (!IsAcceptedManifest(root.get())) {
    PostStatus(std::string());
    return ManifestOutcome::kRefused;
  }
  if (!check_.StoreLocalManifest(fetched.body)) {
    const std::string text = update_text::ManifestNotStored();
    LogLine(text);
    PostStatus(text);
    return ManifestOutcome::kNotStored;
  }
  return ManifestOutcome::kAccepted;
}

std::vector<std::string> TUpdateThread::HostAddresses() const {
  std::vector<std::string> addresses;
  options_.host_addresses(options_.host_name, addresses);
  return addresses;
}

std::vector<std::string> TUpdateThread::ResolveByPublicDns() {
  std::vector<std::string> addresses;
  LookupWithDnsServers(options_.host_name, options_.dns_servers, options_.dns_lookup, addresses,
                       [this] { return StopRequested(); });
  return addresses;
}

// A document fetch that a stop can abort from the window's thread.
TUpdateThread::FetchedDocument TUpdateThread::FetchDocument(const std::string& url, const std::string& address) {
  THttpGetDocument fetch;
  {
    const std::lock_guard lock(fetch_lock_);
    current_fetch_ = &fetch;
    // A stop that came before the fetch was published did not see it.
    if (StopRequested()) fetch.Abort();
  }
  FetchedDocument fetched;
  try {
    fetched.ok = fetch.Get(url, address);
  } catch (const EInflateError& error) {
    fetched.reason = error.what();
  }
  {
    const std::lock_guard lock(fetch_lock_);
    current_fetch_ = nullptr;
  }
  if (fetched.ok) {
    fetched.body = fetch.Document();
  } else {
    fetched.error_text = fetch.ErrorText();
    if (fetched.reason.empty()) fetched.reason = fetch.FailureReason();
  }
  return fetched;
}

}  // namespace corvane
