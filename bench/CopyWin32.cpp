// The baseline of Molvane.exe's switch (switch-win32): the same files copied the same two ways
// as Windows copies a file (CopyFileExW), each copy flushed to the disk (FlushFileBuffers), as a
// switch must before it counts on its copies.
//   molvane_bench_copy_win32 <source> <target> [<source> <target>...]
// Each target must not exist yet.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring wide(const char* text) {
  const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), size);
  out.resize(out.size() - 1);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: molvane_bench_copy_win32 <source> <target> [...]\n");
    return 2;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::wstring source = wide(argv[i]), target = wide(argv[i + 1]);
    if (!CopyFileExW(source.c_str(), target.c_str(), nullptr, nullptr, nullptr,
                     COPY_FILE_FAIL_IF_EXISTS)) {
      std::fprintf(stderr, "cannot copy %s: error %lu\n", argv[i], GetLastError());
      return 1;
    }
    HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE || !FlushFileBuffers(file)) {
      std::fprintf(stderr, "cannot flush %s: error %lu\n", argv[i + 1], GetLastError());
      return 1;
    }
    CloseHandle(file);
  }
  return 0;
}
