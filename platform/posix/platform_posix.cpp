// The platform on Linux: host lines on standard output, the dialog on the
// terminal, a registry in which every key is missing, posix_spawn.
#include <spawn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.hpp"
#include "platform/posix/terminal_dialog.hpp"

extern char** environ;

namespace platform {

void send_host_line(const char* text) {
    // A host that has gone away (its end of the pipe closed) must not end
    // the run: the line is lost, as it would be with no host window.
    static const bool pipe_signal_ignored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)pipe_signal_ignored;
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void end_process(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

const char* line_end() { return "\n"; }

void advise_large_block(void* data, std::size_t bytes) {
    // Only whole pages inside the block can be advised; small blocks gain
    // nothing from large pages.
    constexpr std::size_t worth_it = std::size_t{4} << 20;
    if (bytes < worth_it) return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
    const auto end = reinterpret_cast<std::uintptr_t>(data) + bytes;
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

int run_dialog(const DialogModel& dialog) {
    draw_terminal_dialog(dialog, stderr, isatty(STDERR_FILENO) == 1);
    return answer_terminal_dialog(dialog, stdin);
}

long reg_open_key(reg_key, const char*, std::uint32_t, std::uint32_t, reg_key* result) {
    *result = 0;
    return REG_NOT_FOUND;
}

long reg_query_default(reg_key, unsigned char*, std::uint32_t*) { return REG_NOT_FOUND; }

void reg_close_key(reg_key) {}

int start_program(const char* program_text, const char* argument) {
    std::string program(program_text);
    while (!program.empty() && program.back() == ' ') program.pop_back();
    if (program.empty()) return 1;
    char* argv[] = {program.data(), const_cast<char*>(argument), nullptr};
    pid_t pid = 0;
    return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0 ? 0 : 1;
}

}  // namespace platform
