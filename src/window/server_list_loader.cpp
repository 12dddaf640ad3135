/*
 * Reads the server list on a thread the constructor starts, and posts message when it is done;
 * Take joins that thread and moves the result out.
 */
#include "window/server_list_loader.h"

#include <exception>
#include <utility>

#include "ui/post_message.h"

namespace corvane {

// result_ is declared before thread_, so it exists before the thread writes to it, and it is still
// there when the thread is joined on destruction.
ServerListLoader::ServerListLoader(WindowHandle window, uint32_t message, std::string path,
                                   const ServerListOptions& options)
    : thread_([this, window, message, path = std::move(path), options] {
        result_.list = std::make_unique<TServerList>(options);
        try {
          result_.ok = result_.list->LoadServerList(path);
        } catch (const std::exception& error) {
          result_.error = error.what();
        }
        PostMessage(window, message, 0, 0);
      }) {}

ServerListLoader::Result ServerListLoader::Take() {
  if (thread_.joinable()) thread_.join();
  return std::move(result_);
}

}  // namespace corvane
