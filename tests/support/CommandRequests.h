#pragma once

#include <string>

#include "CommandLine.h"

// What `/activate "<library>"` asks for, with `/start-itunes` when startITunes.
inline CommandLine::Request activate(const std::string& library, bool startITunes = false) {
  return {CommandLine::Request::Kind::Activate, library, startITunes, {}};
}
