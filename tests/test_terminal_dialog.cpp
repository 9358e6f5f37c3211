// The terminal dialog protocol: line 1 the names, line 2 the check box, end
// of input before both cancels; nothing is written back on cancel.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/dialog_model.hpp"
#include "platform/posix/terminal_dialog.hpp"

namespace {

struct Result {
    int outcome;
    std::string names;
    int reverse;
};

Result answer(const std::string& input) {
    char line[255];
    std::fill(std::begin(line), std::end(line), '#');
    int reverse = 7;
    platform::DialogModel dialog;
    VEKOPENDIALOGBOXW(dialog, "T", 1);
    VEKWRITESTRINGW(dialog, "Atom names :", 12, 10, 0);
    VEKEDITSTRINGW(dialog, line, 255, 30);
    VEKFORMFEEDW(dialog);
    VEKCHECKBOXW(dialog, "Reverse direction of plot", 25, &reverse);
    std::FILE* in = tmpfile();
    std::fwrite(input.data(), 1, input.size(), in);
    std::rewind(in);
    const int outcome = platform::answer_terminal_dialog(dialog, in);
    std::fclose(in);
    std::string names(line, 255);
    names.erase(names.find_last_not_of(' ') + 1);
    return {outcome, names, reverse};
}

TEST(TerminalDialog, Protocol) {
    struct Case {
        std::string input;
        int outcome;
        std::string names;
        int reverse;
    } cases[] = {
        {"C(1) C(2) H(1)\nn\n", 1, "C(1) C(2) H(1)", 0},
        {"C1,C2\nY\n", 1, "C1,C2", 1},
        {"\nyes\n", 1, "", 1},
        {"a\r\nTRUE\r\n", 1, "a", 1},
        {"a\n1", 1, "a", 1},  // a last line without its end counts
        {"a\n  yes  \n", 1, "a", 1},
        {"a\nok\n", 1, "a", 0},
        {"a\n\n", 1, "a", 0},
        {"a\n", 2, std::string(255, '#'), 7},  // input ends at the check box
        {"", 2, std::string(255, '#'), 7},     // input ends at the names
        {std::string(300, 'x') + "\ny\n", 1, std::string(255, 'x'), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const Result r = answer(c.input);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.names, c.names);
        EXPECT_EQ(r.reverse, c.reverse);
    }
}

}  // namespace
