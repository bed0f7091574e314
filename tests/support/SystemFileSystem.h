#pragma once

// The real file system of the system the tests run on.
#if defined(_WIN32)
#include "win32/Win32FileSystem.h"
using SystemFileSystem = Win32FileSystem;
#else
#include "posix/PosixFileSystem.h"
using SystemFileSystem = PosixFileSystem;
#endif
