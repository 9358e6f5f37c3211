// The console programs' one question to the system: is standard error a terminal, and how
// wide is it. bondpath draws its progress line only there. Exactly one implementation is
// linked, beside this header: posix/terminal.cpp or win32/terminal.cpp.
#pragma once

namespace platform {

// The columns of the terminal that standard error writes to; 0 when it is not a terminal (a
// pipe, a file).
int error_terminal_columns();

}  // namespace platform
