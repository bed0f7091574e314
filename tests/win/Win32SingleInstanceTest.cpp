// The claim of the one running copy with the real mutex and windows. The running copy is played
// by a thread of this process, which owns the mutex as a process's main thread would.
#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "WinTestSupport.h"
#include "win32/Win32SingleInstance.h"

namespace {

const char* const kClass = "MolvaneSingleInstanceTest";
const char* const kCaption = "Molvane single instance test";

std::string uniqueMutexName() {
  static int n = 0;
  return "Local\\Zarnet.Molvane.Test." + std::to_string(GetCurrentProcessId()) + "." +
         std::to_string(++n);
}

// Takes the mutex on a thread of its own and holds it until released; or, with abandon, ends
// that thread still owning it, as a process that crashed would.
class Holder {
public:
  Holder(const std::string& name, bool abandon) {
    std::atomic<bool> owned{false};
    thread_ = std::thread([&, name, abandon] {
      HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
      WaitForSingleObject(mutex, INFINITE);
      owned = true;
      if (!abandon) {
        WaitForSingleObject(release_, INFINITE);
        ReleaseMutex(mutex);
      }
      CloseHandle(mutex);
    });
    while (!owned) Sleep(1);
    if (abandon) thread_.join();
  }
  ~Holder() {
    SetEvent(release_);
    if (thread_.joinable()) thread_.join();
    CloseHandle(release_);
  }

private:
  HANDLE release_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread thread_;
};

// A top-level window standing for the running copy's main window.
HWND makeWindow() {
  WNDCLASSA cls{};
  cls.lpfnWndProc = DefWindowProcA;
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = kClass;
  RegisterClassA(&cls);
  HWND window = CreateWindowA(kClass, kCaption, WS_OVERLAPPEDWINDOW, 100, 100, 300, 200, nullptr,
                              nullptr, cls.hInstance, nullptr);
  ShowWindow(window, SW_SHOW);
  return window;
}

void pump() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

// Runs this thread's messages, as the running copy's loop does, until done says so or the time
// is over; answers done's last answer.
bool pumpUntil(const std::function<bool()>& done, unsigned ms = 20000) {
  const ULONGLONG until = GetTickCount64() + ms;
  while (!done()) {
    if (GetTickCount64() >= until) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    pump();
  }
  return true;
}

// The running copy in this thread (its claim, its window, serving), and later starts made on
// threads of their own while this one runs the loop.
struct RunningCopy {
  explicit RunningCopy(std::function<int(const std::string&)> handle)
      : name(uniqueMutexName()), instance(name, kClass, kCaption) {
    EXPECT_TRUE(instance.claim());
    window = makeWindow();
    instance.serve(std::move(handle));
  }
  ~RunningCopy() { DestroyWindow(window); }

  struct Later {
    bool claimed = true;
    int answer = 0;
    std::string why;
  };
  Later later(const std::string& request) {
    Later result;
    std::atomic<bool> done{false};
    std::thread thread([&] {
      Win32SingleInstance start(name, kClass, kCaption, 5000);
      result.claimed = start.claim(request);
      result.answer = start.answer();
      result.why = start.why();
      done = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return done.load(); }));
    thread.join();
    return result;
  }
  // A client of the pipe that does what no later start does.
  HANDLE raw() {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    pumpUntil([&] {
      pipe = CreateFileA(instance.pipeName().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         OPEN_EXISTING, 0, nullptr);
      return pipe != INVALID_HANDLE_VALUE;
    }, 5000);
    return pipe;
  }

  std::string name;
  Win32SingleInstance instance;
  HWND window = nullptr;
};

// Sends bytes down a raw client's pipe, however much the other end takes.
void sendRaw(HANDLE pipe, const std::string& bytes) {
  DWORD written = 0;
  WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

TEST(Win32SingleInstance, TheFirstStartTakesTheClaim) {
  Win32SingleInstance first(uniqueMutexName(), kClass, kCaption);
  EXPECT_TRUE(first.claim());
}

TEST(Win32SingleInstance, ALaterStartRestoresTheRunningCopysMinimisedWindowAndLeavesTheClaim) {
  const std::string name = uniqueMutexName();
  Holder running(name, false);
  HWND window = makeWindow();
  ShowWindow(window, SW_MINIMIZE);
  pump();
  ASSERT_TRUE(IsIconic(window));

  Win32SingleInstance later(name, kClass, kCaption, 5000);
  EXPECT_FALSE(later.claim());
  // The restore was posted to the window's thread, as it is to the running copy's.
  for (int i = 0; i < 100 && IsIconic(window); ++i) {
    pump();
    Sleep(10);
  }
  EXPECT_FALSE(IsIconic(window));
  EXPECT_EQ(GetForegroundWindow(), window);
  DestroyWindow(window);
}

TEST(Win32SingleInstance, ALaterStartLeavesARunningCopyAloneWhoseWindowNeverShows) {
  const std::string name = uniqueMutexName();
  Holder running(name, false);
  Win32SingleInstance later(name, kClass, "No window has this caption", 200);
  EXPECT_FALSE(later.claim());
}

TEST(Win32SingleInstance, AClaimLeftByACopyThatEndedWithoutGivingItUpIsTakenOver) {
  const std::string name = uniqueMutexName();
  // Kept open here, the mutex outlives its owner, which leaves it abandoned.
  HANDLE kept = CreateMutexA(nullptr, FALSE, name.c_str());
  Holder crashed(name, true);
  ASSERT_EQ(WaitForSingleObject(kept, 0), static_cast<DWORD>(WAIT_ABANDONED));
  ReleaseMutex(kept);
  // Abandoned again for the claim itself.
  Holder crashedAgain(name, true);
  Win32SingleInstance later(name, kClass, kCaption, 200);
  EXPECT_TRUE(later.claim());
  CloseHandle(kept);
}

TEST(Win32SingleInstance, TheRunningCopysPipeIsTheUsersInThisSession) {
  Win32SingleInstance instance("Local\\Zarnet.Molvane", kClass, kCaption);
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  const std::string prefix = "\\\\.\\pipe\\Zarnet.Molvane." + std::to_string(session) + ".S-1-";
  EXPECT_EQ(instance.pipeName().rfind(prefix, 0), 0u) << instance.pipeName();
}

TEST(Win32SingleInstance, ARequestHandedOverIsRunByTheRunningCopyAndAnswered) {
  const DWORD thread = GetCurrentThreadId();
  std::vector<std::string> heard;
  RunningCopy running([&](const std::string& request) {
    EXPECT_EQ(GetCurrentThreadId(), thread) << "requests run on the running copy's own thread";
    heard.push_back(request);
    // A question asked meanwhile runs the loop.
    pumpUntil([] { return false; }, 50);
    return request == "activate\tKids" ? 0 : 1;
  });
  RunningCopy::Later later = running.later("activate\tKids");
  EXPECT_FALSE(later.claimed);
  EXPECT_EQ(later.answer, 0) << later.why;
  later = running.later("activate\tParty\tstart-itunes");
  EXPECT_EQ(later.answer, 1) << later.why;
  // Without a request the window comes to the front and nothing is handed over.
  later = running.later("");
  EXPECT_EQ(later.answer, 0);
  EXPECT_EQ(heard, (std::vector<std::string>{"activate\tKids", "activate\tParty\tstart-itunes"}));
}

// Clients that cut their request short, send garbage, never finish it or never read the answer
// neither stop nor hang the running copy: the next later start is answered as ever.
TEST(Win32SingleInstance, AbusiveClientsNeitherHangNorStopTheRunningCopy) {
  std::vector<std::string> heard;
  RunningCopy running([&](const std::string& request) {
    heard.push_back(request);
    return 7;
  });
  HANDLE cut = running.raw();
  ASSERT_NE(cut, INVALID_HANDLE_VALUE);
  sendRaw(cut, "activate\tKi");
  CloseHandle(cut);
  HANDLE silent = running.raw();
  ASSERT_NE(silent, INVALID_HANDLE_VALUE);
  HANDLE unread = running.raw();
  ASSERT_NE(unread, INVALID_HANDLE_VALUE);
  sendRaw(unread, "unread\n");
  HANDLE flood = running.raw();
  ASSERT_NE(flood, INVALID_HANDLE_VALUE);
  std::atomic<bool> flooded{false};
  // More than any request; the running copy stops reading and lets go.
  std::thread flooding([&] {
    sendRaw(flood, std::string(SingleInstance::kMaxRequest + 4096, 'x'));
    flooded = true;
  });
  EXPECT_TRUE(pumpUntil([&] { return flooded.load(); }, 10000)) << "a flood was read forever";
  flooding.join();

  const RunningCopy::Later later = running.later("activate\tKids");
  EXPECT_EQ(later.answer, 7) << later.why;
  EXPECT_TRUE(pumpUntil([&] { return heard.size() == 2; }));
  EXPECT_EQ(heard, (std::vector<std::string>{"unread", "activate\tKids"}));
  // The silent one is let go once the running copy's patience is over.
  char byte;
  DWORD got = 0;
  EXPECT_FALSE(ReadFile(silent, &byte, 1, &got, nullptr));
  // Closed or disconnected by the running copy: either way the client learns it was let go.
  const DWORD why = GetLastError();
  EXPECT_TRUE(why == ERROR_BROKEN_PIPE || why == ERROR_PIPE_NOT_CONNECTED) << why;
  for (HANDLE h : {silent, unread, flood}) CloseHandle(h);
}

// Two users are one only by an identity that could be read: an empty one matches nothing, not
// even another empty one, so that a server or client whose user cannot be told is never trusted.
TEST(Win32SingleInstance, UsersAreOneOnlyByTheSameIdentity) {
  const std::string user = "S-1-5-21-1004336348-1177238915-682003330-1001";
  const struct {
    const char* what;
    std::string ours, theirs;
    bool same;
  } cases[] = {
      {"the same user", user, user, true},
      {"another user of the same computer", user,
       "S-1-5-21-1004336348-1177238915-682003330-1002", false},
      {"the same number on another computer", user,
       "S-1-5-21-1004336348-1177238915-682003331-1001", false},
      {"the system", user, "S-1-5-18", false},
      {"a server whose user could not be read", user, "", false},
      {"neither could be read", "", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Win32SingleInstance::sameUser(c.ours, c.theirs), c.same) << c.what;
}

// A later start hands its request only to a pipe served by its own user. Played here by a start
// that trusts only another user: the running copy's pipe is not served by that user, so the
// start says so and hands nothing over; the next start of the user's own is answered, and only
// its request was run.
TEST(Win32SingleInstance, ALaterStartHandsNothingToAPipeServedByAnotherUser) {
  std::vector<std::string> heard;
  RunningCopy running([&](const std::string& request) {
    heard.push_back(request);
    return 0;
  });
  RunningCopy::Later stranger;
  std::atomic<bool> done{false};
  std::thread thread([&] {
    Win32SingleInstance start(running.name, kClass, kCaption, 5000);
    start.trustOnly("S-1-5-21-1004336348-1177238915-682003330-1001");
    stranger.claimed = start.claim("activate\tKids");
    stranger.answer = start.answer();
    stranger.why = start.why();
    done = true;
  });
  EXPECT_TRUE(pumpUntil([&] { return done.load(); }));
  thread.join();
  EXPECT_FALSE(stranger.claimed);
  EXPECT_EQ(stranger.answer, SingleInstance::kUnreachable);
  EXPECT_EQ(stranger.why, "the channel to it is not served by a program of yours");
  const RunningCopy::Later own = running.later("activate\tMine");
  EXPECT_EQ(own.answer, 0) << own.why;
  EXPECT_EQ(heard, std::vector<std::string>{"activate\tMine"});
}

// The pipe is made with the system's default security, which lets only its owner, the system and
// administrators write to it. A client with another identity (this user's token with the user,
// the administrators and every group but Everyone made deny-only, as a process of another user
// would have none of them) is refused. Where the system checks no pipe's security at all (as
// Wine does), the case cannot be made.
TEST(Win32SingleInstance, AClientOfAnotherUserIsRefused) {
  int heard = 0;
  RunningCopy running([&](const std::string&) { return ++heard, 0; });
  ASSERT_TRUE(pumpUntil(
      [&] {
        HANDLE probe = CreateFileA(running.instance.pipeName().c_str(), GENERIC_READ, 0, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
        if (probe == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_PIPE_BUSY;
        CloseHandle(probe);
        return true;
      },
      5000));

  // Does this system check a pipe's security at all? A pipe that denies everyone everything.
  PSECURITY_DESCRIPTOR denyAll = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA("D:(D;;GA;;;WD)", SDDL_REVISION_1,
                                                                   &denyAll, nullptr));
  SECURITY_ATTRIBUTES closed{sizeof closed, denyAll, FALSE};
  const std::string probeName = running.instance.pipeName() + ".probe";
  HANDLE probeServer = CreateNamedPipeA(probeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1,
                                        64, 64, 0, &closed);
  ASSERT_NE(probeServer, INVALID_HANDLE_VALUE);
  HANDLE probeClient = CreateFileA(probeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
  const bool checked = probeClient == INVALID_HANDLE_VALUE;
  if (!checked) CloseHandle(probeClient);
  CloseHandle(probeServer);
  LocalFree(denyAll);
  if (!checked) GTEST_SKIP() << "this system checks no pipe's security, so no other user can be played";

  HANDLE own = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &own));
  DWORD size = 0;
  GetTokenInformation(own, TokenGroups, nullptr, 0, &size);
  std::vector<char> groupsBuffer(size);
  ASSERT_TRUE(GetTokenInformation(own, TokenGroups, groupsBuffer.data(), size, &size));
  const auto* groups = reinterpret_cast<TOKEN_GROUPS*>(groupsBuffer.data());
  GetTokenInformation(own, TokenUser, nullptr, 0, &size);
  std::vector<char> userBuffer(size);
  ASSERT_TRUE(GetTokenInformation(own, TokenUser, userBuffer.data(), size, &size));
  PSID everyone = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidA("S-1-1-0", &everyone));
  std::vector<SID_AND_ATTRIBUTES> denied = {reinterpret_cast<TOKEN_USER*>(userBuffer.data())->User};
  for (DWORD i = 0; i < groups->GroupCount; ++i)
    if (!EqualSid(groups->Groups[i].Sid, everyone) &&
        !(groups->Groups[i].Attributes & SE_GROUP_LOGON_ID))
      denied.push_back(groups->Groups[i]);
  for (SID_AND_ATTRIBUTES& d : denied) d.Attributes = 0;
  HANDLE stranger = nullptr;
  ASSERT_TRUE(CreateRestrictedToken(own, 0, static_cast<DWORD>(denied.size()), denied.data(), 0,
                                    nullptr, 0, nullptr, &stranger));
  LocalFree(everyone);

  DWORD error = 0;
  std::thread other([&] {
    if (!ImpersonateLoggedOnUser(stranger)) {
      error = ~0u;
      return;
    }
    HANDLE pipe = CreateFileA(running.instance.pipeName().c_str(), GENERIC_READ | GENERIC_WRITE,
                              0, nullptr, OPEN_EXISTING, 0, nullptr);
    error = pipe == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (pipe != INVALID_HANDLE_VALUE) {
      sendRaw(pipe, "activate\tKids\n");
      CloseHandle(pipe);
    }
    RevertToSelf();
  });
  pumpUntil([] { return false; }, 200);
  other.join();
  CloseHandle(stranger);
  CloseHandle(own);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  pumpUntil([] { return false; }, 200);
  EXPECT_EQ(heard, 0);
}
