// Turns a registered command text (a blank-padded registry value such as
// "C:\Program Files\DPLOT\dplot.exe %1") and one argument into the program
// path and the command line for a process start. Plain C++ without any
// operating-system header, so that it is tested natively; it starts nothing
// and does not look at the file system.
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct Launch {
    std::string application;   // program path, decided here, never guessed by the loader
    std::string command_line;  // argv[0] (quoted when it holds blanks) and the arguments
    bool ok = false;           // false: nothing to start
};

// Rules:
// - Blanks around the text are filler; a blank text gives ok == false.
// - Program path: the text inside the quotes when the text begins with a
//   quote; otherwise up to and including the first ".exe" (any case) that
//   ends a word; otherwise up to the first blank. An opening quote without
//   its closing quote is read as if it were not there, and the command line
//   gets a properly closed pair instead.
// - Arguments: every "%1", "%L" or "%l" after the program path is replaced by
//   the argument as it stands (the registered text decides the quoting);
//   without any of them the argument is appended after one blank, quoted
//   when it holds blanks.
Launch combine_command(std::string_view registry_text, std::string_view argument);

// True when the program path names no folder or drive, so the loader has to
// search for it; the command line's first word then names it unambiguously.
bool needs_search(std::string_view application);

}  // namespace platform
