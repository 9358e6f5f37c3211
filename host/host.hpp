// The host text channel and the end of every run: QXTEXTIO sends one line to
// the host window, EXIT is the single fatal path, QXEXIT sends a last line,
// STOP_ closes the open files, sends "PROG_FINISH" and ends the process.
// No operation here returns an error; the host's answers are never used.
#pragma once

#include <string_view>

// Sends text, copied into a 255-character line (padded or cut), to the host.
void QXTEXTIO(std::string_view text);

// Composes text in LINE (blank-padded) and sends it with QXTEXTIO.
void send_message(std::string_view text);

// Sends one blank and the message without its trailing blanks, then ends the
// run as failed. The message is at most 254 characters without its blanks.
[[noreturn]] void EXIT(std::string_view message);

// Sends text as QXTEXTIO does and ends the run as failed.
[[noreturn]] void QXEXIT(std::string_view text);

// The stop routine (STOP# in the program's own notation, '#' being no legal
// name character). Closes every open output file, sends "PROG_FINISH" and
// ends the process: exit status 0, or 1 once a fatal line has been sent.
[[noreturn]] void STOP_();

// The input/output error report that ends a run when an output file cannot
// be created, written or closed: one line naming the file and the reason,
// then the stop routine with exit status 1.
[[noreturn]] void report_io_error(std::string_view action, std::string_view file,
                                  std::string_view reason);

// Forgets the failed state of an earlier in-process run.
void reset_host();
