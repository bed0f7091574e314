#pragma once

// How a command that the user asked for ended, for a caller that reports it on (the command
// line's exit code).
enum class CommandOutcome {
  Done,      // everything asked for was done
  Declined,  // the user answered No or cancelled: nothing was changed
  Failed,    // refused or failed; a message said why (a switch that stands says so too)
};
