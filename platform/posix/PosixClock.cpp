/*
 * Reads the current time and splits it into local fields, with the full year and months counted
 * from one.
 */
#include "PosixClock.h"

#include <ctime>

LocalTime PosixClock::now() {
  const std::time_t seconds = std::time(nullptr);
  std::tm parts{};
  ::localtime_r(&seconds, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}
