// The progress window of long copies and of waits: hidden for the first half second, then shown
// with every other window of the program held off until the work ends; its "Cancel" button is
// heard.
#include "Win32BackendFixture.h"
#include "win32ui/Win32ProgressDisplay.h"

#include <commctrl.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Set by a timer's message while the window waits: proof that its messages are handled.
HANDLE timerEvent = nullptr;
void CALLBACK setTimerEvent(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  SetEvent(timerEvent);
}

std::string textOf(HWND w) {
  char text[256] = {};
  GetWindowTextA(w, text, sizeof text);
  return text;
}

TEST_F(Win32BackendTest, ProgressShowsAfterHalfASecondHoldsTheWindowsOffAndHearsCancel) {
  main.Show();
  Win32ProgressDisplay progress;
  progress.begin("Making library active", 10 * 1024 * 1024);
  ASSERT_NE(progress.window(), nullptr);
  EXPECT_TRUE(progress.update("iTunes Library.itl", 1024));
  EXPECT_FALSE(IsWindowVisible(progress.window())) << "short work shows nothing";
  EXPECT_TRUE(IsWindowEnabled(window(main)));

  Sleep(600);  // past the half second, whatever the machine's speed
  EXPECT_TRUE(progress.update("iTunes Library.itl", 5 * 1024 * 1024));
  EXPECT_TRUE(IsWindowVisible(progress.window()));
  EXPECT_FALSE(IsWindowEnabled(window(main))) << "no other command runs meanwhile";
  EXPECT_EQ(SendMessageA(FindWindowExA(progress.window(), nullptr, "msctls_progress32", nullptr),
                         PBM_GETPOS, 0, 0),
            5 * 1024);

  HWND cancel = FindWindowExA(progress.window(), nullptr, "BUTTON", "Cancel");
  ASSERT_NE(cancel, nullptr);
  SendMessageA(cancel, BM_CLICK, 0, 0);
  EXPECT_FALSE(progress.update("iTunes Music Library.xml", 6 * 1024 * 1024));
  HWND shown = progress.window();
  progress.end();
  EXPECT_FALSE(IsWindow(shown));
  EXPECT_TRUE(IsWindowEnabled(window(main)));
}

// Waiting without bytes: the same window, the text in place of the file and no counts, shown
// after half a second; it wakes for a handle that fires, handles its messages meanwhile, and
// hears "Cancel".
TEST_F(Win32BackendTest, ProgressWaitsOnHandlesInTheSameWindowAndHearsCancel) {
  main.Show();
  Win32ProgressDisplay progress;
  progress.begin("Making library active", 0);
  RECT copying;
  GetWindowRect(progress.window(), &copying);
  progress.end();

  progress.beginWaiting("Making library active", "Waiting for iTunes to quit...");
  ASSERT_NE(progress.window(), nullptr);
  RECT waiting;
  GetWindowRect(progress.window(), &waiting);
  EXPECT_EQ(waiting.right - waiting.left, copying.right - copying.left);
  EXPECT_EQ(waiting.bottom - waiting.top, copying.bottom - copying.top);
  EXPECT_EQ(textOf(progress.window()), "Making library active");
  std::vector<std::string> texts;
  for (HWND c = FindWindowExA(progress.window(), nullptr, "STATIC", nullptr); c;
       c = FindWindowExA(progress.window(), c, "STATIC", nullptr))
    texts.push_back(textOf(c));
  EXPECT_EQ(texts, (std::vector<std::string>{"Waiting for iTunes to quit...", ""}));

  timerEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  const std::vector<ProcessEndSignal> endSignals = {reinterpret_cast<ProcessEndSignal>(timerEvent)};
  // Nothing fires: the wait takes its time, and the window shows on the way.
  EXPECT_TRUE(progress.wait(endSignals, 700ms));
  EXPECT_TRUE(IsWindowVisible(progress.window()));
  EXPECT_FALSE(IsWindowEnabled(window(main)));
  EXPECT_EQ(WaitForSingleObject(timerEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  // A timer's message, handled by the wait itself, fires the handle: the wait ends then, long
  // before its limit.
  SetTimer(nullptr, 0, 100, setTimerEvent);
  const ULONGLONG began = GetTickCount64();
  EXPECT_TRUE(progress.wait(endSignals, 600s));
  EXPECT_EQ(WaitForSingleObject(timerEvent, 0), WAIT_OBJECT_0);
  EXPECT_LT(GetTickCount64() - began, 300000u);

  ResetEvent(timerEvent);
  HWND cancel = FindWindowExA(progress.window(), nullptr, "BUTTON", "Cancel");
  ASSERT_NE(cancel, nullptr);
  PostMessageA(cancel, BM_CLICK, 0, 0);
  EXPECT_FALSE(progress.wait(endSignals, 600s));
  progress.end();
  EXPECT_TRUE(IsWindowEnabled(window(main)));
  CloseHandle(timerEvent);
}

}  // namespace
