/*
 * Drives the reporter's real message boxes. Each test shows a box on the test thread, where the
 * call blocks until the box is answered. Meanwhile a watcher thread polls for a visible dialog
 * with the reporter's title, records what it shows, and then posts a button click or Escape so the
 * call returns. answerBox packages this pattern; the offered-button test repeats it inline because
 * it reads the captions of IDOK and IDCANCEL instead.
 */
#include "win32ui/Win32Reporter.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

// What a message box showed, read from another thread while it is up, before that thread
// answers it with the command given (IDCANCEL: the Escape key).
struct SeenBox {
  // Set only when the watcher found a visible box, so tests assert it first: otherwise every other
  // field keeps its default.
  bool shown = false;
  std::string title, text;
  bool ok = false, yes = false, no = false;
  int defaultId = 0;  // the button drawn as the default one
  bool icon = false;
};

// The zeroed buffer makes the result an empty string wherever nothing is read; captions longer
// than 1023 characters are cut.
std::string textOf(HWND w) {
  char text[1024] = {};
  GetWindowTextA(w, text, sizeof text);
  return text;
}

// Returns TRUE so enumeration goes on, so the last matching static wins; found carries a
// std::string*.
BOOL CALLBACK findMessageText(HWND child, LPARAM found) {
  char cls[32] = {};
  GetClassNameA(child, cls, sizeof cls);
  // The text is the static control that is no icon.
  if (std::string(cls) == "Static" && !(GetWindowLongA(child, GWL_STYLE) & SS_ICON) &&
      !textOf(child).empty())
    *reinterpret_cast<std::string*>(found) = textOf(child);
  return TRUE;
}

// Only ever sets the flag, so the caller's false start stands when no icon control exists.
BOOL CALLBACK findIcon(HWND child, LPARAM found) {
  char cls[32] = {};
  GetClassNameA(child, cls, sizeof cls);
  if (std::string(cls) == "Static" && (GetWindowLongA(child, GWL_STYLE) & SS_ICON))
    *reinterpret_cast<bool*>(found) = true;
  return TRUE;
}

template <class Show>
SeenBox answerBox(Show show, int command) {
  SeenBox seen;
  std::atomic<bool> done{false};
  // Polls at most 1000 times, 10 ms apart (about ten seconds); done ends it early if show returned
  // without a box being found.
  std::thread watcher([&] {
    for (int i = 0; i < 1000 && !done; ++i) {
      HWND box = FindWindowA("#32770", "Molvane");
      // A box can exist before it is visible, and reading it then could miss its controls.
      if (box && IsWindowVisible(box)) {
        seen.shown = true;
        seen.title = textOf(box);
        EnumChildWindows(box, findMessageText, reinterpret_cast<LPARAM>(&seen.text));
        EnumChildWindows(box, findIcon, reinterpret_cast<LPARAM>(&seen.icon));
        seen.ok = GetDlgItem(box, IDOK) != nullptr;
        seen.yes = GetDlgItem(box, IDYES) != nullptr;
        seen.no = GetDlgItem(box, IDNO) != nullptr;
        for (const int id : {IDOK, IDYES, IDNO})
          if (HWND button = GetDlgItem(box, id);
              button && (GetWindowLongA(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            seen.defaultId = id;
        // Posting IDCANCEL to the box plays Escape; any other command clicks that button. Posting,
        // not sending, keeps the watcher from blocking on the box's thread.
        if (command == IDCANCEL)
          PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        else
          PostMessageA(GetDlgItem(box, command), BM_CLICK, 0, 0);
        return;
      }
      Sleep(10);
    }
  });
  // Blocks until the watcher answers; seen is read only after join, so no field is read while the
  // watcher still writes it.
  show();
  done = true;
  watcher.join();
  return seen;
}

TEST(Win32ReporterTest, InformationBoxHasTheTitleAnIconAndOneOkButton) {
  Win32Reporter reporter("Molvane");
  const SeenBox seen = answerBox([&] { reporter.showInformation("Start iTunes once."); }, IDOK);
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.title, "Molvane");
  EXPECT_EQ(seen.text, "Start iTunes once.");
  EXPECT_TRUE(seen.icon);
  EXPECT_TRUE(seen.ok);
  EXPECT_FALSE(seen.yes);
  EXPECT_FALSE(seen.no);
}

TEST(Win32ReporterTest, QuestionBoxAsksYesOrNoWithTheDefaultAskedFor) {
  Win32Reporter reporter("Molvane");
  for (const bool yesByDefault : {false, true}) {
    for (const int command : {IDYES, IDNO}) {
      // Starts opposite to the expected result, so the check proves the call set it.
      bool answer = command != IDYES;
      const SeenBox seen = answerBox(
          [&] {
            answer = yesByDefault ? reporter.askYesNoDefaultYes("Switch anyway?")
                                  : reporter.askYesNo("Switch anyway?");
          },
          command);
      ASSERT_TRUE(seen.shown);
      EXPECT_EQ(answer, command == IDYES);
      EXPECT_EQ(seen.title, "Molvane");
      EXPECT_EQ(seen.text, "Switch anyway?");
      EXPECT_TRUE(seen.icon);
      EXPECT_TRUE(seen.yes);
      EXPECT_TRUE(seen.no);
      EXPECT_FALSE(seen.ok);
      EXPECT_EQ(seen.defaultId, yesByDefault ? IDYES : IDNO);
    }
  }
}

// The box that offers a button besides OK: the button's caption on the first, "OK" on the
// default; the offered button, and only it, answers true. Escape and OK decline.
TEST(Win32ReporterTest, AnOfferedButtonStandsBesideOkWhichIsTheDefault) {
  Win32Reporter reporter("Molvane");
  // -IDCANCEL marks Escape, unlike a click on the IDCANCEL button, which here carries the "OK"
  // caption.
  for (const int command : {IDOK, IDCANCEL, -IDCANCEL}) {
    SCOPED_TRACE(command);
    bool answer = command != IDOK;
    std::string first, second;
    int defaultId = 0;
    std::atomic<bool> done{false};
    std::thread watcher([&] {
      for (int i = 0; i < 1000 && !done; ++i) {
        HWND box = FindWindowA("#32770", "Molvane");
        if (box && IsWindowVisible(box)) {
          first = textOf(GetDlgItem(box, IDOK));
          second = textOf(GetDlgItem(box, IDCANCEL));
          for (const int id : {IDOK, IDCANCEL})
            if ((GetWindowLongA(GetDlgItem(box, id), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
              defaultId = id;
          if (command == -IDCANCEL)  // the Escape key
            PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
          else
            PostMessageA(GetDlgItem(box, command), BM_CLICK, 0, 0);
          return;
        }
        Sleep(10);
      }
    });
    answer = reporter.showInformationOffering("Exported.", "&Open folder");
    done = true;
    watcher.join();
    EXPECT_EQ(answer, command == IDOK);
    EXPECT_EQ(first, "&Open folder");
    EXPECT_EQ(second, "OK");
    // The "OK" caption sits on the IDCANCEL button and is the default, so Enter declines the
    // offer.
    EXPECT_EQ(defaultId, IDCANCEL);
  }
}

}  // namespace
