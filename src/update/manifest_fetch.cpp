// The manifest fetch of an update run: which servers are asked, in which order, and what is kept.
#include <memory>

#include "json/json_parser.h"
#include "net/http/http_get_document.h"
#include "platform/fs.h"
#include "manifest/manifest_check.h"
#include "manifest/md5_text.h"
#include "manifest/update_addresses.h"
#include "update/update_texts.h"
#include "update/update_thread.h"

namespace corvane {

// A manifest that arrives but cannot be stored, or holds a malformed entry, ends the search: it
// has been reported, and asking the public resolvers for other servers would hide it.
TUpdateThread::ManifestSearch TUpdateThread::FetchManifest() {
  CreateFolders(FolderOf(check_.LauncherFolder() + std::string(kLocalManifestName)));
  if (Signed()) ReadAcceptedVersion();
  const std::vector<std::string> candidates = mirror_addresses_.empty() ? HostAddresses() : mirror_addresses_;
  const ManifestSearch search = FetchFromCandidates(candidates);
  if (search != ManifestSearch::kNotFound || StopRequested()) return search;
  mirror_addresses_.clear();
  return FetchFromCandidates(ResolveByPublicDns());
}

// The last candidate first.
TUpdateThread::ManifestSearch TUpdateThread::FetchFromCandidates(const std::vector<std::string>& candidates) {
  const uint32_t n = static_cast<uint32_t>(candidates.size());
  for (uint32_t k = n; k-- > 0 && !StopRequested();) {
    PostTotalProgress(n - k, n);
    switch (FetchManifestFrom(candidates[k])) {
      case ManifestOutcome::kAccepted:
        return ManifestSearch::kFound;
      case ManifestOutcome::kEnded:
        return ManifestSearch::kEnded;
      case ManifestOutcome::kRefused:
        break;
    }
  }
  return ManifestSearch::kNotFound;
}

TUpdateThread::ManifestOutcome TUpdateThread::FetchManifestFrom(const std::string& address) {
  FetchedDocument fetched = FetchDocument(ManifestAddress(base_url_, manifest_name_), address);
  if (StopRequested()) return ManifestOutcome::kRefused;
  if (!fetched.ok) {
    DebugOutput(address + ": " + fetched.reason);
    PostStatus(fetched.error_text);
    return ManifestOutcome::kRefused;
  }
  // Before the body is even read as JSON: only what the operator signed counts.
  if (Signed() && !StatementVouchesFor(fetched.body, address)) return ManifestOutcome::kRefused;
  // The earlier check's tree of these very bytes passed the same check, and their digest is known.
  std::unique_ptr<TJsonBase> root = check_.TakeEarlierManifest(fetched.body);
  const bool digested = root && !check_.EarlierManifestDigest().empty();
  manifest_digest_ = digested ? check_.EarlierManifestDigest() : Md5Text(fetched.body);
  ManifestCheck check;
  if (!root) {
    root = TJson::ParseDocument(fetched.body);
    check = CheckManifest(root.get());
  }
  switch (check.verdict) {
    case ManifestVerdict::kValid:
      break;
    case ManifestVerdict::kNotAManifest:
      DebugOutput(address + ": " + update_text::ManifestInvalid(check.problem));
      manifest_problem_ = check.problem;
      PostStatus(std::string());
      return ManifestOutcome::kRefused;
    case ManifestVerdict::kMalformed:
      Failed(update_text::ManifestInvalid(check.problem));
      return ManifestOutcome::kEnded;
  }
  if (!check_.StoreLocalManifest(std::move(fetched.body), std::move(root))) {
    Failed(update_text::ManifestNotStored());
    return ManifestOutcome::kEnded;
  }
  manifest_address_ = address;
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
  // Unpublished however the fetch ends, so that a stop never reaches the fetch after it is gone.
  class Published {
  public:
    Published(TUpdateThread& run, THttpGetDocument& fetch) : run_(run) {
      const std::lock_guard lock(run_.fetch_lock_);
      run_.current_fetch_ = &fetch;
      // A stop that came before the fetch was published did not see it.
      if (run_.StopRequested()) fetch.Abort();
    }
    ~Published() {
      const std::lock_guard lock(run_.fetch_lock_);
      run_.current_fetch_ = nullptr;
    }
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

  private:
    TUpdateThread& run_;
  };
  FetchedDocument fetched;
  {
    const Published published(*this, fetch);
    try {
      fetched.ok = fetch.Get(url, address);
    } catch (const EInflateError& error) {
      fetched.reason = error.what();
    }
  }
  if (fetched.ok) {
    fetched.body = fetch.TakeDocument();
  } else {
    fetched.error_text = fetch.ErrorText();
    if (fetched.reason.empty()) fetched.reason = fetch.FailureReason();
  }
  return fetched;
}

}  // namespace corvane
