#include "Win32SingleInstance.h"

#include <sddl.h>

#include <algorithm>

#include "Win32Text.h"

namespace {

// Sent by a thread talking to a later start to the window that runs its request.
const UINT kRequestMessage = WM_APP + 1;
const char* const kWindowClass = "MolvaneRequests";

struct Request {
  std::string line;
  int answer = SingleInstance::kUnreachable;
};

// The SID of the user a process runs as, in its text form; empty when it cannot be read.
std::string userOf(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
  std::string sid;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::string buffer(size, '\0');
  char* text = nullptr;
  if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
      ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
    sid = text;
    LocalFree(text);
  }
  CloseHandle(token);
  return sid;
}

// The user the process serving the pipe runs as; empty when it cannot be told.
std::string serverOf(HANDLE pipe) {
  ULONG server = 0;
  if (!GetNamedPipeServerProcessId(pipe, &server)) return {};
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, server);
  if (!process) return {};
  const std::string theirs = userOf(process);
  CloseHandle(process);
  return theirs;
}

const ULONGLONG kNoDeadline = ~0ULL;

// Waits for an overlapped operation on the pipe that started with `started` (the call's
// answer) to end, until the deadline (a tick count) or until stop is set; a wait cut short
// cancels it. Answers whether it ended well, with the bytes it moved.
bool finish(HANDLE pipe, OVERLAPPED& overlapped, BOOL started, HANDLE stop, ULONGLONG deadline,
            DWORD& bytes) {
  bytes = 0;
  if (!started && GetLastError() != ERROR_IO_PENDING) return false;
  const HANDLE events[2] = {overlapped.hEvent, stop};
  for (;;) {
    DWORD wait = INFINITE;
    if (deadline != kNoDeadline) {
      const ULONGLONG now = GetTickCount64();
      wait = now >= deadline ? 0 : static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 60000));
    }
    const DWORD woke = WaitForMultipleObjects(2, events, FALSE, wait);
    if (woke == WAIT_OBJECT_0) return GetOverlappedResult(pipe, &overlapped, &bytes, FALSE);
    if (woke == WAIT_TIMEOUT && GetTickCount64() < deadline) continue;
    CancelIo(pipe);
    GetOverlappedResult(pipe, &overlapped, &bytes, TRUE);
    return false;
  }
}

// The pipe's name for a mutex's: the same words, this session, this user.
std::string pipeNameFor(const std::string& mutexName) {
  std::string base = mutexName;
  if (base.rfind("Local\\", 0) == 0) base = base.substr(6);
  std::replace(base.begin(), base.end(), '\\', '.');
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  return "\\\\.\\pipe\\" + base + "." + std::to_string(session) + "." +
         userOf(GetCurrentProcess());
}

}  // namespace

// One later start, from its connection to its answer.
struct Win32SingleInstance::Connection {
  HANDLE pipe = nullptr;
  HANDLE stop = nullptr;
  HWND window = nullptr;
};

Win32SingleInstance::Win32SingleInstance(std::string mutexName, std::string windowClass,
                                         std::string caption, unsigned patienceMs)
    : mutexName_(std::move(mutexName)),
      windowClass_(std::move(windowClass)),
      caption_(std::move(caption)),
      pipeName_(pipeNameFor(mutexName_)),
      user_(userOf(GetCurrentProcess())),
      patienceMs_(patienceMs) {}

bool Win32SingleInstance::sameUser(const std::string& ours, const std::string& theirs) {
  return !ours.empty() && ours == theirs;
}

Win32SingleInstance::~Win32SingleInstance() {
  stopping_ = true;
  if (stop_) SetEvent(stop_);
  // A thread may be waiting for the window to run its request: the waits here let it through
  // (stopping, it is answered at once), so that no thread is left blocked on this one.
  const auto waitFor = [](HANDLE thread) {
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE) ==
           WAIT_OBJECT_0 + 1) {
      MSG message;
      PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    CloseHandle(thread);
  };
  if (listener_) waitFor(listener_);
  for (HANDLE talker : talkers_) waitFor(talker);
  if (window_) DestroyWindow(window_);
  if (stop_) CloseHandle(stop_);
  if (mutex_) CloseHandle(mutex_);
}

bool Win32SingleInstance::claim(const std::string& request) {
  mutex_ = CreateMutexA(nullptr, FALSE, mutexName_.c_str());
  if (!mutex_)
    throw std::runtime_error("Molvane cannot make sure that it runs only once: the mutex \"" +
                             mutexName_ + "\" cannot be made (system error " +
                             std::to_string(GetLastError()) + ")");
  // The running copy may still be starting: its window shows when it is ready.
  const ULONGLONG giveUp = GetTickCount64() + patienceMs_;
  for (;;) {
    // Abandoned: the copy that held it ended without giving it up, and it is ours now.
    const DWORD state = WaitForSingleObject(mutex_, 0);
    if (state == WAIT_OBJECT_0 || state == WAIT_ABANDONED) return true;
    if (state == WAIT_FAILED)
      throw std::runtime_error("Molvane cannot make sure that it runs only once: the mutex \"" +
                               mutexName_ + "\" cannot be taken (system error " +
                               std::to_string(GetLastError()) + ")");
    HWND window = FindWindowA(windowClass_.empty() ? nullptr : windowClass_.c_str(),
                              caption_.c_str());
    if (window && IsWindowVisible(window)) {
      if (IsIconic(window)) ShowWindowAsync(window, SW_RESTORE);
      // The name dialog, when it was the last window in use, comes up with its owner.
      SetForegroundWindow(GetLastActivePopup(window));
      if (request.empty()) return false;
      // The running copy asks its questions in front too.
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      AllowSetForegroundWindow(owner);
      handOver(request, giveUp);
      return false;
    }
    if (GetTickCount64() >= giveUp) {
      if (!request.empty()) {
        answer_ = kUnreachable;
        why_ = "its window did not show within " + std::to_string(patienceMs_ / 1000) +
               " seconds";
      }
      return false;
    }
    Sleep(50);
  }
}

void Win32SingleInstance::handOver(const std::string& request, ULONGLONG giveUp) {
  answer_ = kUnreachable;
  HANDLE pipe = INVALID_HANDLE_VALUE;
  for (;;) {
    // Identification only: the running copy may see who asks, never act as them.
    pipe = CreateFileA(pipeName_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (pipe != INVALID_HANDLE_VALUE) break;
    const DWORD error = GetLastError();
    const ULONGLONG now = GetTickCount64();
    // Not listening yet, or talking to another start: it may be soon.
    const bool later = error == ERROR_FILE_NOT_FOUND || error == ERROR_PIPE_BUSY;
    if (later && now < giveUp) {
      if (error == ERROR_PIPE_BUSY)
        WaitNamedPipeA(pipeName_.c_str(), static_cast<DWORD>(std::min<ULONGLONG>(giveUp - now, 1000)));
      else
        Sleep(50);
      continue;
    }
    why_ = later ? "it did not answer within " + std::to_string(patienceMs_ / 1000) + " seconds"
                 : systemText(error);
    return;
  }
  if (!sameUser(user_, serverOf(pipe))) {
    CloseHandle(pipe);
    why_ = "the channel to it is not served by a program of yours";
    return;
  }
  const std::string line = request + "\n";
  DWORD written = 0;
  if (!WriteFile(pipe, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
      written != line.size()) {
    why_ = systemText(GetLastError());
    CloseHandle(pipe);
    return;
  }
  // The running copy answers once it has done what was asked, which may take a question to the
  // user and a switch: the answer is waited for as long as the copy is there.
  std::string answer;
  char buffer[64];
  DWORD got = 0;
  while (answer.find('\n') == std::string::npos && answer.size() < sizeof buffer &&
         ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
    answer.append(buffer, got);
  CloseHandle(pipe);
  const std::size_t end = answer.find('\n');
  try {
    std::size_t used = 0;
    const int value = std::stoi(answer.substr(0, end), &used);
    if (end != std::string::npos && used == end) {
      answer_ = value;
      if (value == kUnreachable) why_ = "it was ending";
      return;
    }
  } catch (const std::exception&) {
  }
  why_ = "it ended without answering";
}

void Win32SingleInstance::serve(std::function<int(const std::string&)> handle) {
  // A later start may bring this window to the front itself.
  AllowSetForegroundWindow(ASFW_ANY);
  handle_ = std::move(handle);
  WNDCLASSA cls{};
  cls.lpfnWndProc = windowProc;
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = kWindowClass;
  RegisterClassA(&cls);  // fails harmlessly when a copy of this class is registered already
  window_ = CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            cls.hInstance, nullptr);
  if (!window_) return;  // later starts then find no pipe, and say so
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (stop_) listener_ = CreateThread(nullptr, 0, listen, this, 0, nullptr);
}

LRESULT CALLBACK Win32SingleInstance::windowProc(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
  if (message != kRequestMessage) return DefWindowProcA(window, message, wParam, lParam);
  auto* self = reinterpret_cast<Win32SingleInstance*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  auto* request = reinterpret_cast<Request*>(lParam);
  if (self && !self->stopping_ && self->handle_) request->answer = self->handle_(request->line);
  return 1;
}

DWORD WINAPI Win32SingleInstance::listen(void* context) {
  auto* self = static_cast<Win32SingleInstance*>(context);
  bool first = true;
  for (;;) {
    // The first instance makes sure the name is ours; the system's default security lets only
    // this user, the system and administrators write to it, and nothing comes from the network.
    HANDLE pipe = CreateNamedPipeA(
        self->pipeName_.c_str(),
        PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
        PIPE_UNLIMITED_INSTANCES, 512, 512, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) return 0;
    first = false;
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    bool connected = false;
    if (overlapped.hEvent) {
      const BOOL started = ConnectNamedPipe(pipe, &overlapped);
      DWORD ignored = 0;
      // Connected between the pipe's making and the call: nothing is pending then.
      connected = (!started && GetLastError() == ERROR_PIPE_CONNECTED) ||
                  finish(pipe, overlapped, started, self->stop_, kNoDeadline, ignored);
      CloseHandle(overlapped.hEvent);
    }
    if (WaitForSingleObject(self->stop_, 0) == WAIT_OBJECT_0) {
      CloseHandle(pipe);
      return 0;
    }
    if (!connected) {
      CloseHandle(pipe);
      continue;
    }
    // Each later start is talked to on a thread of its own, so that one that never finishes
    // its request holds up nobody else.
    self->talkers_.erase(std::remove_if(self->talkers_.begin(), self->talkers_.end(),
                                        [](HANDLE t) {
                                          if (WaitForSingleObject(t, 0) != WAIT_OBJECT_0)
                                            return false;
                                          CloseHandle(t);
                                          return true;
                                        }),
                         self->talkers_.end());
    auto* connection = new Connection{pipe, self->stop_, self->window_};
    HANDLE talker = CreateThread(nullptr, 0, talk, connection, 0, nullptr);
    if (talker) {
      self->talkers_.push_back(talker);
    } else {
      DisconnectNamedPipe(pipe);
      CloseHandle(pipe);
      delete connection;
    }
  }
}

DWORD WINAPI Win32SingleInstance::talk(void* context) {
  auto* c = static_cast<Connection*>(context);
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  const auto io = [&](bool reading, char* data, DWORD size, ULONGLONG deadline, DWORD& bytes) {
    ResetEvent(overlapped.hEvent);
    const BOOL started = reading ? ReadFile(c->pipe, data, size, nullptr, &overlapped)
                                 : WriteFile(c->pipe, data, size, nullptr, &overlapped);
    return finish(c->pipe, overlapped, started, c->stop, deadline, bytes);
  };
  if (overlapped.hEvent) {
    // The request, whole, within the patience; a line too long is no request.
    const ULONGLONG deadline = GetTickCount64() + kRequestPatienceMs;
    std::string got;
    char buffer[512];
    DWORD bytes = 0;
    while (got.find('\n') == std::string::npos && got.size() <= kMaxRequest &&
           io(true, buffer, sizeof buffer, deadline, bytes) && bytes > 0)
      got.append(buffer, bytes);
    const std::size_t end = got.find('\n');
    if (end != std::string::npos && end <= kMaxRequest) {
      Request request{got.substr(0, end)};
      // Run by the window's thread; a window already gone answers nothing.
      SendMessageA(c->window, kRequestMessage, 0, reinterpret_cast<LPARAM>(&request));
      std::string answer = std::to_string(request.answer) + "\n";
      const ULONGLONG answerBy = GetTickCount64() + kRequestPatienceMs;
      if (io(false, answer.data(), static_cast<DWORD>(answer.size()), answerBy, bytes)) {
        // Disconnecting throws away what the later start has not read yet: it is given the
        // patience to read it and close its end.
        char rest;
        io(true, &rest, 1, GetTickCount64() + kRequestPatienceMs, bytes);
      }
    }
    CloseHandle(overlapped.hEvent);
  }
  DisconnectNamedPipe(c->pipe);
  CloseHandle(c->pipe);
  delete c;
  return 0;
}
