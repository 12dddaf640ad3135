#pragma once

#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/local_socket.h"
#include "ui/window_handle.h"

namespace corvane {

// One launcher per user: the first start holds a local name made from the window class, and a
// later start that reaches it asks it to show itself instead of opening a second window. The name
// is taken before any window exists, so two starts close together still give one window.
class SingleInstance {
public:
  // Nothing when a running launcher was reached and has taken the request to show itself: the
  // caller ends at once. Otherwise this start is the launcher (it may also be one that could not
  // take the name and runs unguarded; it says so on stderr).
  static std::unique_ptr<SingleInstance> Claim(std::string_view class_name);

  // Stops taking requests; a request being read is dropped.
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // From now on every later start's request is posted to window as WM_SHOWLAUNCHER; those that
  // came before are posted now, one message each.
  void ForwardShowRequestsTo(WindowHandle window);

  explicit SingleInstance(std::unique_ptr<LocalListener> listener);

private:
  void Serve();
  void ShowRequested();

  std::mutex lock_;
  WindowHandle window_;  // guarded by lock_
  int shows_pending_ = 0;  // guarded by lock_
  std::unique_ptr<LocalListener> listener_;  // none when running unguarded
  std::thread thread_;  // last: it uses everything above
};

}  // namespace corvane
