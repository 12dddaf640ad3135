#pragma once

#include <memory>
#include <string>
#include <thread>

#include "config/server_list.h"
#include "ui/window_handle.h"

namespace corvane {

// Reads config.dat on a thread of its own, where the host names in it are resolved, so the
// window never waits for a resolver; posts message to the window when it is done.
class ServerListLoader {
public:
  struct Result {
    std::unique_ptr<TServerList> list;
    bool ok = false;     // the list holds a zone
    std::string error;   // why reading stopped (the list keeps what was read before)
  };

  ServerListLoader(WindowHandle window, uint32_t message, std::string path, const ServerListOptions& options);
  // Waits for the reading.
  ~ServerListLoader() = default;
  ServerListLoader(const ServerListLoader&) = delete;
  ServerListLoader& operator=(const ServerListLoader&) = delete;

  // Once the message has arrived: what was read.
  Result Take();

private:
  Result result_;
  std::jthread thread_;
};

}  // namespace corvane
