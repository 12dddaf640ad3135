/*
 * Runs nginx as a child process for tests. The constructor picks a free loopback port, writes a
 * configuration into the fixture's temporary folder, spawns nginx in the foreground and polls
 * until it accepts connections, trying a new port when nginx exits or times out. Stop signals the
 * whole process group and reaps the child; it runs between retries and in the destructor. pid_ is
 * -1 whenever no child is running, so Stop may be called any number of times. The log readers
 * return empty text while a file does not exist yet.
 */
#include "support/nginx_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/posix/unique_fd.h"

// posix_spawn passes the parent's own environment on to nginx.
extern char** environ;

namespace corvane::test {
namespace {

constexpr int kPortAttempts = 5;
constexpr auto kStartLimit = std::chrono::seconds(10);
constexpr auto kStopLimit = std::chrono::seconds(5);
constexpr auto kPollStep = std::chrono::milliseconds(10);

sockaddr_in LoopbackAddress(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

// A port that was free a moment ago; nginx may still lose it to someone else, and then we retry.
uint16_t FreeLoopbackPort() {
  // Binding to port 0 lets the system choose. The socket closes on return, which frees the port
  // for nginx.
  const UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address = LoopbackAddress(0);
  socklen_t length = sizeof address;
  if (!fd.valid() || ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("NginxFixture: no free loopback port");
  }
  return ntohs(address.sin_port);
}

// A successful connect shows that the port is listening; the connection closes at once without
// sending anything.
bool Accepts(uint16_t port) {
  const UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const sockaddr_in address = LoopbackAddress(port);
  return fd.valid() && ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

std::string ReadIfPresent(const std::string& path) {
  std::error_code ignored;
  // Errors from exists are ignored, so a path whose existence cannot be checked reads as absent.
  return std::filesystem::exists(path, ignored) ? ReadFile(path) : std::string();
}

}  // namespace

std::string NginxFixture::Executable() {
  // The first executable of these fixed locations wins; PATH is not consulted.
  for (const char* candidate : {"/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/bin/nginx"}) {
    if (::access(candidate, X_OK) == 0) return candidate;
  }
  return {};
}

NginxFixture::NginxFixture(NginxOptions options) : options_(std::move(options)) {
  if (Executable().empty()) throw std::runtime_error("NginxFixture: nginx is not installed");
  for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
    port_ = FreeLoopbackPort();
    WriteConfiguration(port_);
    // A failed spawn ends the retries at once, since another port would not help.
    if (!Launch()) break;
    if (WaitUntilAccepting()) return;
    Stop();
  }
  // Both the error log and the captured output are appended, so the failure shows why nginx did
  // not start.
  throw std::runtime_error("NginxFixture: nginx did not start:\n" + ErrorLog() +
                           ReadIfPresent(folder_ / "stderr.log"));
}

NginxFixture::~NginxFixture() { Stop(); }

std::string NginxFixture::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::string NginxFixture::ErrorLog() const { return ReadIfPresent(folder_ / "error.log"); }

std::string NginxFixture::AccessLog() const { return ReadIfPresent(folder_ / "access.log"); }

std::string NginxFixture::WaitForAccessLog(size_t lines) const {
  // Polls every 5 ms for at most 5 seconds and then returns the log as it is, so callers still
  // have to check the line count.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    std::string log = AccessLog();
    if (static_cast<size_t>(std::count(log.begin(), log.end(), '\n')) >= lines ||
        std::chrono::steady_clock::now() >= deadline) {
      return log;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// daemon off and master_process off keep nginx as the one spawned process, so pid_ is the server
// itself. The pid file, the logs and the temp paths all point into the fixture folder.
void NginxFixture::WriteConfiguration(uint16_t port) const {
  const std::string& dir = folder_.Path();
  std::string conf =
      "daemon off;\nmaster_process off;\nworker_processes 1;\n"
      "pid " + dir + "nginx.pid;\nerror_log " + dir + "error.log warn;\n"
      "events { worker_connections 256; }\n"
      "http {\n"
      "  log_format ranges '$remote_addr - $remote_user [$time_local] \"$request\" $status $body_bytes_sent "
      "\"$http_referer\" \"$http_user_agent\" \"$http_range\"';\n"
      "  access_log " + dir + "access.log ranges;\n"
      "  client_body_temp_path " + dir + "client_body;\n  proxy_temp_path " + dir + "proxy;\n"
      "  fastcgi_temp_path " + dir + "fastcgi;\n  uwsgi_temp_path " + dir + "uwsgi;\n"
      "  scgi_temp_path " + dir + "scgi;\n"
      "  types { text/plain txt; text/html html; application/json json; application/zip zip; }\n"
      "  default_type application/octet-stream;\n"
      "  server_tokens off;\n";
  // gzip_min_length 1 lets even one-byte responses be compressed.
  if (options_.gzip) conf += "  gzip on;\n  gzip_min_length 1;\n  gzip_types text/plain application/json;\n";
  conf += "  server {\n    listen 127.0.0.1:" + std::to_string(port) + ";\n    root " + options_.root + ";\n";
  if (options_.limit_rate > 0) conf += "    limit_rate " + std::to_string(options_.limit_rate) + ";\n";
  conf += "  }\n}\n";
  WriteFile(folder_ / "nginx.conf", conf);
}

bool NginxFixture::Launch() {
  const std::string program = Executable();
  const std::string prefix = folder_.Path();
  const std::string conf = folder_ / "nginx.conf";
  const std::string startup_log = folder_ / "error.log";
  const std::string output = folder_ / "stderr.log";
  // -p sets the prefix, -c the configuration and -e the error log used before the configuration is
  // read.
  std::vector<std::string> args = {program, "-p", prefix, "-c", conf, "-e", startup_log};
  std::vector<char*> argv;
  // argv points into the strings of args, which must outlive the spawn call.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  // stdout goes to stderr.log and stderr is duplicated onto it, so both end in the file the
  // constructor reports on failure.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawnattr_init(&attributes);
  // A group of its own, whose id equals the child's pid, lets Stop signal -pid_ and reach the
  // whole group without touching the test process.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  const int result = ::posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // After a failed spawn pid_ is reset so that Stop does not signal anything.
  if (result != 0) pid_ = -1;
  return result == 0;
}

bool NginxFixture::WaitUntilAccepting() {
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // WNOHANG checks for an early exit without blocking; that child is reaped here, so Stop must
    // not signal it again.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;  // ended: most likely the port was taken in the meantime
      return false;
    }
    if (Accepts(port_)) return true;
    std::this_thread::sleep_for(kPollStep);
  }
  // Timed out with nginx still running; the constructor stops it before retrying.
  return false;
}

void NginxFixture::Stop() {
  // Also keeps kill from getting -0 or 1, which would signal the caller's own group or process 1.
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + kStopLimit;
  int status = 0;
  // waitpid returns 0 while the child runs; an exit or an error ends the wait.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    // After kStopLimit the group gets SIGKILL, which cannot be caught or ignored, and a blocking
    // wait reaps the child.
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(kPollStep);
  }
  pid_ = -1;
}

}  // namespace corvane::test
