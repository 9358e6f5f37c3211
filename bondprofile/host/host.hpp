// The host text channel and the end of every run: QXTEXTIO sends one line to
// the host window; EXIT and QXEXIT end a run by throwing RunFailed, which
// carries the last line; the entry point that caught it sends that line and
// then the stop routine STOP_ sends "PROG_FINISH".
// No operation here returns an error; the host's answers are never used.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace bondprofile {

// The one way a run ends early. line is the host line to send (at most 255
// characters are sent); status the exit status: 1 for a failed run, 2 when the
// command line asked for something the model cannot give (a usage error found
// only once the report is read). Output files close through their destructors
// while it travels to the entry point.
class RunFailed : public std::exception {
  public:
    explicit RunFailed(std::string_view line, int status = 1) : line_(line), status_(status) {}
    const std::string& line() const { return line_; }
    int status() const { return status_; }
    const char* what() const noexcept override { return line_.c_str(); }

  private:
    std::string line_;
    int status_;
};

// Sends text, copied into a 255-character line (padded or cut), to the host.
void QXTEXTIO(std::string_view text);

// Ends the run: the line is one blank and the message without its trailing
// blanks (at most 254 characters are then sent of the message).
[[noreturn]] void EXIT(std::string_view message);

// Ends the run with text as the line, sent as QXTEXTIO sends it.
[[noreturn]] void QXEXIT(std::string_view text);

// The stop routine (STOP# in the program's own notation, '#' being no legal
// name character): sends "PROG_FINISH", the last line of every run. The
// caller then ends the process: status 0, or 1 after a RunFailed.
void STOP_();

// The input/output error report that ends a run when an output file cannot
// be created, written or closed: one line naming the file and the reason.
[[noreturn]] void report_io_error(std::string_view action, std::string_view file,
                                  std::string_view reason);

}  // namespace bondprofile
