// The terminal dialog protocol: line 1 the names, line 2 the check box, end
// of input before both cancels; nothing is written back on cancel.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "platform/dialog_model.hpp"
#include "platform/posix/terminal_dialog.hpp"

namespace {

struct Result {
    int outcome;
    std::string names;
    int reverse;
};

// The dialog answered by `input`: read as a script's answers, or (`shown` not null) asked of a
// person, with what was shown; `accepts` judges the names.
Result answer(const std::string& input, std::string* shown = nullptr,
              const std::function<bool(const std::string&)>& accepts = nullptr) {
    char line[255];
    std::fill(std::begin(line), std::end(line), '#');
    int reverse = 7;
    platform::DialogModel dialog;
    VEKOPENDIALOGBOXW(dialog, "T", 1);
    VEKWRITESTRINGW(dialog, "Atom names :", 12, 10, 0);
    VEKEDITSTRINGW(dialog, line, 255, 30);
    VEKFORMFEEDW(dialog);
    VEKCHECKBOXW(dialog, "Reverse direction of plot", 25, &reverse);
    dialog.accepts = accepts;
    std::FILE* in = tmpfile();
    std::fwrite(input.data(), 1, input.size(), in);
    std::rewind(in);
    int outcome = 0;
    if (shown == nullptr) {
        outcome = platform::answer_terminal_dialog(dialog, in);
    } else {
        std::FILE* out = tmpfile();
        outcome = platform::ask_terminal_dialog(dialog, in, out, false, 80);
        std::rewind(out);
        char buffer[4096];
        shown->assign(buffer, std::fread(buffer, 1, sizeof buffer, out));
        std::fclose(out);
    }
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

// A person is asked the direction only after names the program accepts: rejected names end
// the questions (the program then says why and asks again), with the box as it was. A
// script's two lines are read as they come.
TEST(TerminalDialog, NamesAreJudgedBeforeTheDirectionIsAsked) {
    const auto known = [](const std::string& names) {
        return names.find("X9") == std::string::npos;
    };
    struct Case {
        std::string input;
        bool person;
        int outcome;
        std::string names;
        int reverse;
        bool asked_direction;
    } cases[] = {
        {"C1 X9\ny\n", true, 1, "C1 X9", 7, false},
        {"C1 C2\ny\n", true, 1, "C1 C2", 1, true},
        {"C1 C2\n", true, 2, std::string(255, '#'), 7, true},  // input ends at the box
        {"C1 X9\ny\n", false, 1, "C1 X9", 1, false},           // a script is not judged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input + (c.person ? " (person)" : " (script)"));
        std::string shown;
        const Result r = answer(c.input, c.person ? &shown : nullptr, known);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.names, c.names);
        EXPECT_EQ(r.reverse, c.reverse);
        EXPECT_EQ(shown.find("Reverse direction of plot? [y/N]") != std::string::npos,
                  c.asked_direction)
            << shown;
    }
}

}  // namespace
