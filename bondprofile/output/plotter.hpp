// The plotter's command from the registry (GETDPLOTLOCATIONQ) and its start
// on the graph file. The registry is read only; a command that is missing or
// does not fit 255 bytes counts as not found, and then nothing is started.
#pragma once

#include "text/text.hpp"

namespace bondprofile {

using namespace text;

// Fills command (blank-padded) with the default value of
// HKEY_CLASSES_ROOT\DPLOT\shell\open\command; blank when not found.
// Returns 0 when found (the caller does not use it).
int GETDPLOTLOCATIONQ(Line& command, int length);

// Starts the command with the argument; a blank command starts nothing.
void start_plotter(const Line& command, const char* argument);

}  // namespace bondprofile
