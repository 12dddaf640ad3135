#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "support/required_peer.h"
#include "support/temp_folder.h"

namespace corvane::test {

struct NginxOptions {
  std::string root;         // folder served at "/", ending with "/"
  uint32_t limit_rate = 0;  // bytes per second for each connection; 0 for no limit
  bool gzip = true;         // compresses text/plain, text/html and application/json for clients that accept it
};

// nginx as a real peer: started on a free loopback port with a configuration, logs and pid file
// in a temporary folder of its own; stopped (SIGTERM, then SIGKILL if it lingers) and waited for
// when the fixture goes. It runs as one process in a process group of its own.
class NginxFixture {
public:
  // The nginx program, or empty when nginx is not installed.
  static std::string Executable();

  // Returns once nginx accepts connections. Raises std::runtime_error (with its error log) when
  // it does not start.
  explicit NginxFixture(NginxOptions options);
  ~NginxFixture();
  NginxFixture(const NginxFixture&) = delete;
  NginxFixture& operator=(const NginxFixture&) = delete;

  uint16_t Port() const { return port_; }
  // "http://127.0.0.1:port" followed by path.
  std::string Url(std::string_view path) const;
  std::string ErrorLog() const;
  // nginx's combined format, each line followed by the request's Range header in quotes.
  std::string AccessLog() const;
  // nginx logs a request only after it has answered it: the access log once it holds at least
  // that many lines, or as it is after a few seconds.
  std::string WaitForAccessLog(size_t lines) const;

private:
  void WriteConfiguration(uint16_t port) const;
  bool Launch();
  bool WaitUntilAccepting();
  void Stop();

  NginxOptions options_;
  TempFolder folder_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

}  // namespace corvane::test

// Skips the current test when nginx is missing, or fails it where peers are required.
#define CORVANE_SKIP_WITHOUT_NGINX()                                           \
  CORVANE_REQUIRE_PEER(!::corvane::test::NginxFixture::Executable().empty(),  \
                       "nginx is not installed (Debian package nginx-light; scripts/install-deps)")
