// QXTEXTIO, EXIT, QXEXIT, STOP_ and the input/output error report.
// Lines travel without the blanks that pad them to 255 characters; the
// platform decides how a line reaches the host window.
#include "host/host.hpp"

#include <array>
#include <string>

#include "driver/data.hpp"
#include "host/out_file.hpp"
#include "platform/platform.hpp"

namespace {
bool run_failed = false;

void send_line(const Line& line) {
    // 255 characters and the terminator, as the window message carries it.
    std::array<char, 256> buffer{};
    const std::string_view text = trim_right(view(line));
    text.copy(buffer.data(), text.size());
    buffer[text.size()] = '\0';
    platform::send_host_line(buffer.data());
}
}  // namespace

void QXTEXTIO(std::string_view text) {
    Line line;
    set_text(line, text);
    send_line(line);
}

void send_message(std::string_view text) {
    set_text(DATA.LINE, text);
    QXTEXTIO(view(DATA.LINE));
}

void EXIT(std::string_view message) {
    const std::string_view shortened = trim_right(message);
    std::string text = " ";
    text.append(shortened);
    set_text(DATA.LINE, text);
    QXEXIT(view(DATA.LINE));
}

void QXEXIT(std::string_view text) {
    QXTEXTIO(text);
    run_failed = true;
    STOP_();
}

void STOP_() {
    Line finish;
    set_text(finish, "PROG_FINISH");
    close_all_open_files();
    send_line(finish);
    platform::end_process(run_failed ? 1 : 0);
}

void report_io_error(std::string_view action, std::string_view file, std::string_view reason) {
    std::string text = " ";
    text.append(action).append(" ").append(file).append(": ").append(reason);
    QXEXIT(text);
}

void reset_host() { run_failed = false; }
