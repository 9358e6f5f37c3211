// Fuzz target: one whole run in-process on arbitrary bytes. The input is the
// dialog's two answers, one line each, then the report itself. Asserted
// after every run: it ended through the stop routine, "PROG_FINISH" is the
// last host line and appears once, and no host line exceeds 255 characters.
// Built with libFuzzer (clang) for fuzzing, and as a plain program that
// replays a saved corpus for the regular tests.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "tests/scratch_dir.hpp"
#include "tests/test_platform.hpp"

using namespace bondprofile;

namespace {

void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "invariant broken: %s %s\n", what, detail.c_str());
    std::abort();
}

// A private folder for the run's files, made (and entered) once per process, removed at its end.
void enter_scratch_folder() { static const ScratchDir dir; }

std::string_view take_line(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enter_scratch_folder();
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string_view names = take_line(rest);
    const std::string_view reverse = take_line(rest);
    {
        std::ofstream report("qx_pro.out", std::ios::binary | std::ios::trunc);
        report.write(rest.data(), static_cast<std::streamsize>(rest.size()));
    }

    test_platform.reset();
    test_platform.dialog_names = std::string(names);
    test_platform.dialog_reverse = !reverse.empty() && (reverse[0] == 'y' || reverse[0] == 'Y');
    test_platform.dialog_outcome = names.substr(0, 6) == "CANCEL" ? 2 : 1;
    const RunResult result = run_main();

    if (result.status != 0 && result.status != 1)
        fail("exit status", std::to_string(result.status));
    if (result.lines.empty() || result.lines.back() != "PROG_FINISH")
        fail("last line", result.lines.empty() ? "none" : result.lines.back());
    for (std::size_t k = 0; k + 1 < result.lines.size(); ++k) {
        if (result.lines[k] == "PROG_FINISH") fail("PROG_FINISH twice", "");
    }
    for (const std::string& line : result.lines) {
        if (line.size() > 255) fail("line longer than 255", line.substr(0, 40));
    }
    return 0;
}
