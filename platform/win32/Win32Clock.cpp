/*
 * Reads the local time from Windows, to the second.
 */
#include "Win32Clock.h"

#include <windows.h>

LocalTime Win32Clock::now() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}
