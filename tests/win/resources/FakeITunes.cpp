// A stand-in for iTunes in the Windows program's tests, built as iTunes.exe: a program with a
// visible window, which ends when that window is asked to close (WM_CLOSE, as a user closing it
// does), and which notes what "iTunes Library.itl" held when it started. With /stubborn it
// ignores the request, as an iTunes asking a question of its own does. Beside its window it
// keeps a hidden one, which nobody should ask to close.
//   MOLVANE_FAKE_ITUNES_LIBRARY   the library file to note, a Windows path
//   MOLVANE_FAKE_ITUNES_RECORD    the file each line is added to, a Windows path
#include <windows.h>

#include <string>

namespace {

HWND shown = nullptr;
bool stubborn = false;

std::string variable(const char* name) {
  char value[MAX_PATH * 2] = {};
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length && length < sizeof value ? std::string(value, length) : std::string();
}

void record(const std::string& line) {
  const std::string file = variable("MOLVANE_FAKE_ITUNES_RECORD");
  if (file.empty()) return;
  HANDLE out = CreateFileA(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return;
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(out);
}

// The file's first line, or "(none)" when it cannot be read.
std::string firstLine(const std::string& file) {
  HANDLE in = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (in == INVALID_HANDLE_VALUE) return "(none)";
  char buffer[1024] = {};
  DWORD got = 0;
  ReadFile(in, buffer, sizeof buffer - 1, &got, nullptr);
  CloseHandle(in);
  std::string text(buffer, got);
  // A library file's text follows its header, whose length its bytes 4 to 7 give.
  if (text.size() >= 8 && text.compare(0, 4, "hdfm") == 0) {
    std::size_t header = 0;
    for (int i = 4; i < 8; ++i) header = header << 8 | static_cast<unsigned char>(text[i]);
    text = header < text.size() ? text.substr(header) : std::string();
  }
  return text.substr(0, text.find_first_of("\r\n"));
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    if (window != shown) {
      record("the hidden window was asked to close");
      return 0;
    }
    if (stubborn) {
      record("asked to quit, stays");
      return 0;
    }
    record("asked to quit");
    DestroyWindow(window);
    return 0;
  }
  if (message == WM_DESTROY && window == shown) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  stubborn = std::string(commandLine).find("/stubborn") != std::string::npos;
  record("started on " + firstLine(variable("MOLVANE_FAKE_ITUNES_LIBRARY")));
  WNDCLASSA cls{};
  cls.lpfnWndProc = windowProc;
  cls.hInstance = instance;
  cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  cls.lpszClassName = "MolvaneFakeITunes";
  RegisterClassA(&cls);
  CreateWindowExA(0, cls.lpszClassName, "iTunes helper", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                  nullptr, nullptr, instance, nullptr);
  shown = CreateWindowExA(0, cls.lpszClassName, "iTunes", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40,
                          40, 320, 200, nullptr, nullptr, instance, nullptr);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  record("ended");
  return 0;
}
