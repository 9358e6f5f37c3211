// QXTEXTIO, EXIT, QXEXIT, STOP_ and the input/output error report.
// Lines travel without the blanks that pad them to 255 characters; the
// platform decides how a line reaches the host window.
#include "host/host.hpp"

#include <array>
#include <string>

#include "platform/platform.hpp"
#include "text/text.hpp"

namespace bondprofile {

using namespace text;

void QXTEXTIO(std::string_view text) {
    // 255 characters and the terminator, as the window message carries it.
    Line line;
    set_text(line, text);
    std::array<char, 256> buffer{};
    const std::string_view sent = trim_right(view(line));
    sent.copy(buffer.data(), sent.size());
    buffer[sent.size()] = '\0';
    platform::send_host_line(buffer.data());
}

void EXIT(std::string_view message) {
    std::string text = " ";
    text.append(trim_right(message));
    QXEXIT(text);
}

void QXEXIT(std::string_view text) { throw RunFailed(text); }

void STOP_() { QXTEXTIO("PROG_FINISH"); }

void report_io_error(std::string_view action, std::string_view file, std::string_view reason) {
    std::string text = " ";
    text.append(action).append(" ").append(file).append(": ").append(reason);
    QXEXIT(text);
}

}  // namespace bondprofile
