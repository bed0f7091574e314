#pragma once

#include "clock/Clock.h"

// The system's local time, in the time zone that TZ or the system names.
class PosixClock : public Clock {
public:
  LocalTime now() override;
};
