#pragma once

#include <string>

// Whether iTunes version a is newer than b, the dotted numbers compared one by one from the
// left ("12.10" is newer than "12.9"); a missing number counts as 0, so "12.1" and "12.1.0" are
// the same version. A part that does not begin with digits counts as 0.
bool isNewerITunes(const std::string& a, const std::string& b);
