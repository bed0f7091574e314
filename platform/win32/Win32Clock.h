#pragma once

#include "clock/Clock.h"

// The system's local time, as Windows keeps it.
class Win32Clock : public Clock {
public:
  LocalTime now() override;
};
