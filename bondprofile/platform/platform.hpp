// The one seam between the program and the operating system.
// Everything outside platform/ reaches the host window, the process end, the
// reference-atom dialog, the registry and the process start only through
// these declarations. Exactly one implementation is linked into a program:
// posix/ (terminal), win32/ (real Win32), or the in-process test platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/dialog_model.hpp"

namespace platform {

// Sends one zero-terminated line (trailing blanks already removed) to the
// host window "QXWINMAIN". A missing or hung host never stops the run; the
// host's answer is not used.
void send_host_line(const char* text);

// Ends the process with the given exit status. Called by the program's
// entry (and the command line's answers) only, after the stop routine: the
// run's files are closed by then. The core never calls it.
[[noreturn]] void end_process(int status);

// The reference-atom dialog's two answers, given before the run instead of asked.
struct ReferenceAnswers {
    std::string atoms;  // the atom list as the dialog takes it; empty for none
    bool reverse = false;
};

// The program's arguments, before the run. No argument is the normal run. The native
// program answers --help and --version and ends; it takes --ref ATOMS (or --ref none) and
// --reverse, returned as the dialog's answers, and a FOLDER, which it makes the current
// folder. Anything else is a usage error (a message on standard error, exit status 2).
// The Windows program ignores its command line: the dialog always asks.
std::optional<ReferenceAnswers> handle_command_line(int argc, char** argv);

// True when the dialog is answered by a person who can be told of a mistake and asked
// again (the native program at a terminal). False where the answers come from a script
// and in the Windows program, whose dialog behaves as it always has.
bool dialog_asks_a_person();

// A warning or usage message for whoever started the run, outside the host lines:
// standard error on Linux. The Windows program has no console and shows none.
void warn(const char* text);

// Line end written to every output file: "\r\n" on Windows, "\n" elsewhere.
const char* line_end();

// Shows the dialog described by the VEK... calls (dialog_model.hpp), waits
// until the user closes it and returns the outcome code: 1 accepted,
// 2 cancelled, 0 closed otherwise. On acceptance the edit texts and check
// boxes are written back through the pointers held by the model.
int run_dialog(const DialogModel& dialog);

// A hint that the block just allocated at data will be filled at once and is
// large: where the system grants large memory pages only on request, ask for
// them, so that filling it costs hundreds of page faults, not tens of
// thousands. It may do nothing; the block is usable either way.
void advise_large_block(void* data, std::size_t bytes);

// Registry, read only. Handles are opaque numbers; 0 is never a valid one.
using reg_key = std::uintptr_t;
inline constexpr reg_key HKEY_CLASSES_ROOT_KEY = 0x80000000u;
inline constexpr std::uint32_t KEY_READ_ACCESS = 0x20019u;
inline constexpr long REG_OK = 0;
inline constexpr long REG_NOT_FOUND = 2;
inline constexpr long REG_MORE_DATA = 234;

long reg_open_key(reg_key parent, const char* subkey, std::uint32_t options, std::uint32_t access,
                  reg_key* result);
// Reads the default value (empty name) of key into buffer, offering *size
// bytes; on return *size holds the bytes the value needs or gave.
long reg_query_default(reg_key key, unsigned char* buffer, std::uint32_t* size);
void reg_close_key(reg_key key);

// Starts program_text (a registry command text) with one argument and does
// not wait for it. A blank program text starts nothing. Returns 0 when a
// process was started.
int start_program(const char* program_text, const char* argument);

}  // namespace platform
