/*
 * Fallback date text for localeless backends: zero-padded year-month-day hours:minutes, no
 * seconds.
 */
#include "ControlBackend.h"

#include <cstdio>

std::string ControlBackend::shownDateTime(const LocalTime& when) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", when.year, when.month, when.day,
                when.hour, when.minute);
  return text;
}
