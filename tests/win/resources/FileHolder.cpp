// Another program holding a file, as a scanner or a sync client does, for the Windows program's
// tests: opens the file with no sharing at all, says so on its standard output ("held"), keeps it
// open for the milliseconds given (or until it is ended, with "forever"), then closes it and says
// "released".
//   molvane_file_holder <file> <milliseconds|forever>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: molvane_file_holder <file> <milliseconds|forever>\n");
    return 2;
  }
  HANDLE file = CreateFileA(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot open %s: error %lu\n", argv[1], GetLastError());
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  const std::string time = argv[2];
  Sleep(time == "forever" ? INFINITE : static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
  CloseHandle(file);
  std::printf("released\n");
  std::fflush(stdout);
  return 0;
}
