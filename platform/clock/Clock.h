#pragma once

// A moment on the user's wall clock, as the system's local time gives it.
struct LocalTime {
  int year = 0;
  int month = 0;   // 1 to 12
  int day = 0;     // 1 to 31
  int hour = 0;    // 0 to 23
  int minute = 0;  // 0 to 59
  int second = 0;  // 0 to 59 (60 in a leap second)
};

// Tells the time, so that what depends on it can be tested with a time of the test's choosing.
class Clock {
public:
  virtual ~Clock() = default;
  virtual LocalTime now() = 0;
};
