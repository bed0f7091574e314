#pragma once

#include <string>
#include <vector>

// A Windows program's command line is one string, which the program splits itself.
namespace WindowsCommandLine {

// A whole command line (GetCommandLine's), split into the program's name and its arguments as
// the C run-time library splits it: blanks separate, double quotes group, "" in quotes is a
// quote, and backslashes are literal but before a quote, where each pair is one backslash and
// an odd one makes the quote literal. The program's name ends at its closing quote or its
// first blank, backslashes and all.
std::vector<std::string> split(const std::string& commandLine);

// Arguments joined into the rest of such a line, so that splitting it gives them back.
std::string join(const std::vector<std::string>& arguments);

}  // namespace WindowsCommandLine
