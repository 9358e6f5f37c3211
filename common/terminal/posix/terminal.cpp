// Standard error's terminal on POSIX systems: isatty and the window size.
#include "terminal/terminal.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

int error_terminal_columns() {
    if (isatty(STDERR_FILENO) != 1) return 0;
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
    return size.ws_col;
}

}  // namespace platform
