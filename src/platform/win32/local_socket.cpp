#include "platform/local_socket.h"

#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/poll_deadline.h"
#include "platform/win32/wide_path.h"

namespace corvane {

// A pipe instance (or, for the listener's stop, an event), closed once.
struct LocalEnd {
  LocalEnd() = default;
  explicit LocalEnd(HANDLE value) : handle(value) {}
  ~LocalEnd() {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    if (holder != nullptr) ::CloseHandle(holder);
  }
  LocalEnd(const LocalEnd&) = delete;
  LocalEnd& operator=(const LocalEnd&) = delete;

  HANDLE handle = INVALID_HANDLE_VALUE;
  // The listener's pipe name and the user's access list, for the instances it makes next.
  std::wstring pipe_name;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // The listener's claim on the name (a named mutex).
  HANDLE holder = nullptr;
};

namespace {

constexpr DWORD kPipeBufferBytes = 4096;
// Names as long as Linux takes in a socket address.
constexpr size_t kMaxNameBytes = 100;
// How long a client waits for a listener whose instances are all taken just now.
constexpr uint32_t kBusyWaitMs = 2000;

std::vector<unsigned char> UserOf(HANDLE token) {
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  if (size == 0 || !::GetTokenInformation(token, TokenUser, user.data(), size, &size)) return {};
  return user;
}

// The user a process runs as (its TOKEN_USER), empty when it cannot be told.
std::vector<unsigned char> UserOfProcess(HANDLE process) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
  std::vector<unsigned char> user = UserOf(token);
  ::CloseHandle(token);
  return user;
}

PSID SidOf(std::vector<unsigned char>& user) { return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid; }

bool IsSameUser(ULONG pid) {
  std::vector<unsigned char> own = UserOfProcess(::GetCurrentProcess());
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return false;
  std::vector<unsigned char> other = UserOfProcess(process);
  ::CloseHandle(process);
  return !own.empty() && !other.empty() && ::EqualSid(SidOf(own), SidOf(other));
}

// The user's security id as text ("S-1-5-21-..."), empty when it cannot be told.
std::wstring OwnSidText() {
  std::vector<unsigned char> own = UserOfProcess(::GetCurrentProcess());
  wchar_t* text = nullptr;
  if (own.empty() || !::ConvertSidToStringSidW(SidOf(own), &text)) return {};
  std::wstring sid(text);
  ::LocalFree(text);
  return sid;
}

// The user's id is part of the name, so two users' programs never meet; its access list lets
// nobody else open it.
std::wstring PipeName(std::string_view name, const std::wstring& sid) {
  return L"\\\\.\\pipe\\" + WideText(name) + L"-" + sid;
}

// The first pipe instance alone would claim the name, but Wine lets a second process make a
// "first" instance too; a named mutex is claimed once on both, and the system drops it with the
// last handle of its holder.
HANDLE ClaimName(std::string_view name, const std::wstring& sid, PSECURITY_DESCRIPTOR descriptor, bool& taken) {
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
  const std::wstring object_name = L"Local\\corvane-pipe-" + WideText(name) + L"-" + sid;
  const HANDLE mutex = ::CreateMutexW(&security, FALSE, object_name.c_str());
  const DWORD code = ::GetLastError();
  taken = code == ERROR_ALREADY_EXISTS || code == ERROR_ACCESS_DENIED;
  if (mutex && taken) ::CloseHandle(mutex);
  return taken ? nullptr : mutex;
}

PSECURITY_DESCRIPTOR UserOnlyDescriptor(const std::wstring& sid) {
  const std::wstring text = L"D:P(A;;GA;;;" + sid + L")";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    return nullptr;
  }
  return descriptor;
}

HANDLE NewInstance(const LocalEnd& listener, bool first) {
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), listener.descriptor, FALSE};
  const DWORD open_mode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
  return ::CreateNamedPipeW(listener.pipe_name.c_str(), open_mode,
                            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                            PIPE_UNLIMITED_INSTANCES, kPipeBufferBytes, kPipeBufferBytes, 0, &security);
}

DWORD WaitMs(const PollDeadline& deadline) {
  const int left = deadline.PollTimeout();
  return left < 0 ? INFINITE : static_cast<DWORD>(left);
}

// Runs one overlapped operation on handle to its end within the deadline, or until stop (when
// given) is set; an operation cut short is cancelled. The bytes moved, or nothing.
template <typename Start>
std::optional<DWORD> Overlapped(HANDLE handle, const PollDeadline& deadline, HANDLE stop, Start start) {
  OVERLAPPED operation{};
  operation.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!operation.hEvent) return std::nullopt;
  DWORD moved = 0;
  bool done = start(&operation, &moved);
  if (!done && ::GetLastError() == ERROR_IO_PENDING) {
    const HANDLE events[2] = {operation.hEvent, stop};
    const DWORD woke = ::WaitForMultipleObjects(stop ? 2 : 1, events, FALSE, WaitMs(deadline));
    if (woke != WAIT_OBJECT_0) ::CancelIoEx(handle, &operation);
    done = ::GetOverlappedResult(handle, &operation, &moved, TRUE) && woke == WAIT_OBJECT_0;
  }
  ::CloseHandle(operation.hEvent);
  return done ? std::optional<DWORD>(moved) : std::nullopt;
}

std::optional<std::string> ReceiveLineFrom(HANDLE pipe, char terminator, size_t cap, uint32_t timeout_ms, HANDLE stop) {
  const PollDeadline deadline(timeout_ms);
  std::string line;
  line.reserve(cap);
  char buffer[256];
  while (line.size() < cap) {
    if (stop && ::WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) return std::nullopt;
    const DWORD want = static_cast<DWORD>(std::min(sizeof buffer, cap - line.size()));
    const std::optional<DWORD> got = Overlapped(pipe, deadline, stop, [&](OVERLAPPED* operation, DWORD* moved) {
      return ::ReadFile(pipe, buffer, want, moved, operation) != 0;
    });
    // A closed peer ends the read with "broken pipe".
    if (!got || *got == 0) return std::nullopt;
    const std::string_view piece(buffer, *got);
    const size_t end = piece.find(terminator);
    if (end != std::string_view::npos) return line.append(piece.substr(0, end + 1));
    line.append(piece);
  }
  return std::nullopt;
}

}  // namespace

LocalConnection::LocalConnection(std::unique_ptr<LocalEnd> end) : end_(std::move(end)) {}
LocalConnection::~LocalConnection() = default;

LocalConnection::Connect LocalConnection::ConnectTo(std::string_view name,
                                                    std::unique_ptr<LocalConnection>& connection) {
  const std::wstring sid = OwnSidText();
  if (sid.empty() || name.size() > kMaxNameBytes) return Connect::kFailed;
  const std::wstring pipe_name = PipeName(name, sid);
  const PollDeadline deadline(kBusyWaitMs);
  for (;;) {
    auto end = std::make_unique<LocalEnd>(::CreateFileW(pipe_name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                        OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
    if (end->handle != INVALID_HANDLE_VALUE) {
      ULONG server = 0;
      if (!::GetNamedPipeServerProcessId(end->handle, &server)) return Connect::kFailed;
      if (!IsSameUser(server)) return Connect::kStranger;
      connection = std::make_unique<LocalConnection>(std::move(end));
      return Connect::kConnected;
    }
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return Connect::kNobody;
    // Somebody else's pipe of that name keeps this user out.
    if (code == ERROR_ACCESS_DENIED) return Connect::kStranger;
    if (code != ERROR_PIPE_BUSY) return Connect::kFailed;
    // Held, but no instance waits for a client: as a holder that does not listen yet.
    if (deadline.PollTimeout() == 0) return Connect::kNobody;
    // Every instance is taken until the listener makes its next one.
    if (!::WaitNamedPipeW(pipe_name.c_str(), std::max<DWORD>(1, WaitMs(deadline))) &&
        ::GetLastError() == ERROR_FILE_NOT_FOUND) {
      return Connect::kNobody;
    }
  }
}

bool LocalConnection::Send(std::string_view bytes, uint32_t timeout_ms) {
  const PollDeadline deadline(timeout_ms);
  while (!bytes.empty()) {
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), kPipeBufferBytes));
    const std::optional<DWORD> sent = Overlapped(end_->handle, deadline, nullptr, [&](OVERLAPPED* operation, DWORD* moved) {
      return ::WriteFile(end_->handle, bytes.data(), piece, moved, operation) != 0;
    });
    if (!sent || *sent == 0) return false;
    bytes.remove_prefix(*sent);
  }
  return true;
}

std::optional<std::string> LocalConnection::ReceiveLine(char terminator, size_t cap, uint32_t timeout_ms) {
  return ReceiveLineFrom(end_->handle, terminator, cap, timeout_ms, nullptr);
}

LocalListener::LocalListener(std::unique_ptr<LocalEnd> end)
    : end_(std::move(end)), stop_(std::make_unique<LocalEnd>(::CreateEventW(nullptr, TRUE, FALSE, nullptr))) {}

LocalListener::~LocalListener() {
  if (end_) ::LocalFree(end_->descriptor);
}

LocalListener::Listen LocalListener::ListenOn(std::string_view name, std::unique_ptr<LocalListener>& listener) {
  const std::wstring sid = OwnSidText();
  if (sid.empty() || name.size() > kMaxNameBytes) return Listen::kFailed;
  auto end = std::make_unique<LocalEnd>();
  end->pipe_name = PipeName(name, sid);
  end->descriptor = UserOnlyDescriptor(sid);
  if (!end->descriptor) return Listen::kFailed;
  bool taken = false;
  end->holder = ClaimName(name, sid, end->descriptor, taken);
  if (!end->holder) {
    ::LocalFree(end->descriptor);
    return taken ? Listen::kTaken : Listen::kFailed;
  }
  // The first instance holds the name until the last instance is closed, which the system does
  // when the process ends.
  end->handle = NewInstance(*end, true);
  if (end->handle == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    ::LocalFree(end->descriptor);
    return code == ERROR_ACCESS_DENIED || code == ERROR_PIPE_BUSY ? Listen::kTaken : Listen::kFailed;
  }
  auto made = std::make_unique<LocalListener>(std::move(end));
  if (!made->stop_->handle) return Listen::kFailed;
  listener = std::move(made);
  return Listen::kListening;
}

std::unique_ptr<LocalConnection> LocalListener::Accept() {
  const PollDeadline forever(kWaitForever);
  while (::WaitForSingleObject(stop_->handle, 0) != WAIT_OBJECT_0) {
    if (end_->handle == INVALID_HANDLE_VALUE) {
      end_->handle = NewInstance(*end_, false);
      // Out of handles or the like: give it a moment instead of spinning, still heeding Stop.
      if (end_->handle == INVALID_HANDLE_VALUE) {
        ::WaitForSingleObject(stop_->handle, 100);
        continue;
      }
    }
    const HANDLE pipe = end_->handle;
    const bool connected = Overlapped(pipe, forever, stop_->handle, [&](OVERLAPPED* operation, DWORD*) {
                             // A client that came before the call is connected already.
                             if (::ConnectNamedPipe(pipe, operation)) return true;
                             return ::GetLastError() == ERROR_PIPE_CONNECTED;
                           }).has_value();
    if (!connected) {
      if (::WaitForSingleObject(stop_->handle, 0) == WAIT_OBJECT_0) return nullptr;
      // A client that left at once: the instance is made anew.
      ::DisconnectNamedPipe(pipe);
      continue;
    }
    auto peer = std::make_unique<LocalEnd>(pipe);
    // The next client gets a new instance; this one is the connection's now.
    end_->handle = NewInstance(*end_, false);
    ULONG client = 0;
    if (::GetNamedPipeClientProcessId(pipe, &client) && IsSameUser(client)) {
      return std::make_unique<LocalConnection>(std::move(peer));
    }
  }
  return nullptr;
}

std::optional<std::string> LocalListener::ReceiveLine(LocalConnection& peer, char terminator, size_t cap,
                                                      uint32_t timeout_ms) {
  return ReceiveLineFrom(peer.end_->handle, terminator, cap, timeout_ms, stop_->handle);
}

void LocalListener::Stop() { ::SetEvent(stop_->handle); }

}  // namespace corvane
