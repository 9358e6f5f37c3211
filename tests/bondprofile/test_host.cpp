// The host channel: line rules, the fatal path and the stop routine.
#include <gtest/gtest.h>

#include <string>

#include "driver/main_program.hpp"
#include "host/host.hpp"
#include "tests/test_platform.hpp"

using namespace bondprofile;

namespace {

RunResult ended_by(const std::function<void(Data&)>& action) {
    test_platform.reset();
    return run_until_ended(action);
}

TEST(Host, LinesAreCutAt255AndSentWithoutTrailingBlanks) {
    test_platform.reset();
    QXTEXTIO(std::string(300, 'a'));
    QXTEXTIO(" text   ");
    ASSERT_EQ(test_platform.host_lines.size(), 2u);
    EXPECT_EQ(test_platform.host_lines[0], std::string(255, 'a'));
    EXPECT_EQ(test_platform.host_lines[1], " text");
}

TEST(Host, FatalMessagesGainOneBlankAndLoseTrailingOnes) {
    const std::pair<std::string, std::string> cases[] = {
        {"More than two bcp starting points in list ? ",
         " More than two bcp starting points in list ?"},
        {"Cannot open QX_PRO.OUT", " Cannot open QX_PRO.OUT"},
        {"      ", ""},  // blanks only: a line of blanks, sent as an empty one
        {std::string(254, 'm'), " " + std::string(254, 'm')},
    };
    // Not a structured binding: the lambda captures the message, which clang 14 does not
    // allow for bindings.
    for (const auto& c : cases) {
        const std::string& message = c.first;
        const RunResult r = ended_by([&](Data&) { EXIT(message); });
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.lines, (std::vector<std::string>{c.second, "PROG_FINISH"}));
    }
}

TEST(Host, StopSendsTheLastLine) {
    const RunResult r = ended_by([](Data&) {
        QXTEXTIO(" one");
        STOP_();
    });
    EXPECT_EQ(r.lines, (std::vector<std::string>{" one", "PROG_FINISH"}));
}

// An entry point ends a run that MAIN finished with status 0, one that
// failed with status 1; "PROG_FINISH" is the last line either way.
TEST(Host, RunToEndGivesTheExitStatus) {
    ScratchDir dir;
    test_platform.reset();
    const RunResult failed = run_main();  // no report here
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.lines, (std::vector<std::string>{" Cannot open QX_PRO.OUT", "PROG_FINISH"}));
}

TEST(Host, ARunEndsWithOneExceptionTypeCarryingItsLine) {
    try {
        EXIT("No atoms found  ");
        FAIL() << "EXIT returned";
    } catch (const RunFailed& failure) {
        EXPECT_EQ(failure.line(), " No atoms found");
    }
    EXPECT_THROW(report_io_error("Cannot write", "x.dat", "No space left"), RunFailed);
}

TEST(Host, QxexitSendsItsTextAsItStands) {
    const RunResult r = ended_by([](Data&) { QXEXIT("  indented   "); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"  indented", "PROG_FINISH"}));
}

}  // namespace
