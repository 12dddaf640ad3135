#include "launcher/single_instance.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include "ui/messages.h"
#include "ui/post_message.h"

namespace corvane {
namespace {

constexpr std::string_view kShowRequest = "show\n";
constexpr std::string_view kShowAnswer = "shown\n";
// Anything longer is not our request; what a peer sends beyond it is never read.
constexpr size_t kLineCap = 64;
constexpr uint32_t kPeerTimeoutMs = 1000;
constexpr uint32_t kAnswerTimeoutMs = 2000;
// A holder that neither answers nor goes away within this long is not waited for any more.
constexpr auto kClaimLimit = std::chrono::seconds(5);
constexpr auto kRetryPause = std::chrono::milliseconds(10);

// Asks the launcher that holds the name to show itself. True once it has said it will.
bool AskToShow(LocalConnection& connection) {
  if (!connection.Send(kShowRequest, kPeerTimeoutMs)) return false;
  const std::optional<std::string> answer = connection.ReceiveLine('\n', kLineCap, kAnswerTimeoutMs);
  return answer && *answer == kShowAnswer;
}

std::unique_ptr<SingleInstance> Unguarded(const char* why) {
  std::fprintf(stderr, "corvane: running without the single-instance guard: %s\n", why);
  return std::make_unique<SingleInstance>(nullptr);
}

}  // namespace

std::unique_ptr<SingleInstance> SingleInstance::Claim(std::string_view class_name) {
  const auto give_up = std::chrono::steady_clock::now() + kClaimLimit;
  for (;;) {
    std::unique_ptr<LocalListener> listener;
    switch (LocalListener::ListenOn(class_name, listener)) {
      case LocalListener::Listen::kListening:
        return std::make_unique<SingleInstance>(std::move(listener));
      case LocalListener::Listen::kTaken:
        break;
      case LocalListener::Listen::kFailed:
        return Unguarded("the name cannot be taken");
    }
    std::unique_ptr<LocalConnection> connection;
    switch (LocalConnection::ConnectTo(class_name, connection)) {
      case LocalConnection::Connect::kConnected:
        if (AskToShow(*connection)) return nullptr;
        // The holder is ending (its name is free in a moment) or does not answer.
        break;
      case LocalConnection::Connect::kNobody:
        // Taken but not listening yet, or just given up: the next round tells.
        break;
      case LocalConnection::Connect::kStranger:
        return Unguarded("the name is held by another user's program");
      case LocalConnection::Connect::kFailed:
        return Unguarded("the running launcher cannot be reached");
    }
    if (std::chrono::steady_clock::now() > give_up) return Unguarded("the running launcher does not answer");
    std::this_thread::sleep_for(kRetryPause);
  }
}

SingleInstance::SingleInstance(std::unique_ptr<LocalListener> listener) : listener_(std::move(listener)) {
  if (listener_) thread_ = std::thread([this] { Serve(); });
}

SingleInstance::~SingleInstance() {
  if (!listener_) return;
  listener_->Stop();
  thread_.join();
}

void SingleInstance::ForwardShowRequestsTo(WindowHandle window) {
  const std::lock_guard<std::mutex> hold(lock_);
  window_ = window;
  while (shows_pending_ > 0 && PostMessage(window_, WM_SHOWLAUNCHER, 0, 0)) --shows_pending_;
}

void SingleInstance::Serve() {
  while (std::unique_ptr<LocalConnection> peer = listener_->Accept()) {
    const std::optional<std::string> request = listener_->ReceiveLine(*peer, '\n', kLineCap, kPeerTimeoutMs);
    // Anything else is not a launcher's request: dropped unanswered.
    if (!request || *request != kShowRequest) continue;
    ShowRequested();
    peer->Send(kShowAnswer, kPeerTimeoutMs);
  }
}

void SingleInstance::ShowRequested() {
  const std::lock_guard<std::mutex> hold(lock_);
  // Without a window yet, or with one that is gone, the request waits for the next window.
  if (!window_ || !PostMessage(window_, WM_SHOWLAUNCHER, 0, 0)) ++shows_pending_;
}

}  // namespace corvane
