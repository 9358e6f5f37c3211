// MEANPL: the dialog calls, the name split and lookup, the three kinds of
// reference vector and their host lines; names that give no reference, from a
// script and from the command line.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "model/data.hpp"
#include "refvec/meanpl.hpp"
#include "tests/test_platform.hpp"

using namespace bondprofile;

namespace {

// Drives MEANPL through a platform double that plays the dialog, and records the vector, the
// reverse flag, the host lines, the warnings and how the run ended. Typed names are split into
// slots and looked up among the model's atoms; two atoms give their difference, three or more the
// unit normal of their plane, and with fewer the vector passed in stays. Answers can also be
// handed in beforehand, which skips the dialog and turns doubtful names from a warning into the
// end of the run. The double is shared, so every run resets it first, sets the answers next and
// reads the results last.
std::vector<std::string> names_of(const NameList& list) {
    std::vector<std::string> out;
    // Trailing blanks are cut so that slots compare with plain strings. Empty slots before the
    // last name are kept, as their position matters.
    for (const Name& name : list.names) out.emplace_back(trim_right(view(name)));
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

// Blanks around a comma belong to that one separator, while a second comma leaves an empty slot.
// The first letter becomes upper case, the second lower and the rest upper, so CA and ca both give
// Ca and a long name gives AbCDEFGHIJ.
TEST(SplitNames, SlotsCountAndCase) {
    struct Case {
        std::string line;
        std::vector<std::string> slots;
        // Counts the names and not the slots: "C1,,C2" fills three slots but counts 2.
        int n;
    } cases[] = {
        {"", {}, 0},
        {"c1", {"C1"}, 1},
        {"C1,,C2", {"C1", "", "C2"}, 2},
        {"C1 C2", {"C1", "C2"}, 2},
        {"  c1,   c2  ", {"C1", "C2"}, 2},
        {",C1", {"", "C1"}, 1},
        {"C1 , , C2", {"C1", "", "C2"}, 2},
        {"abcdefghijkl x", {"AbCDEFGHIJ", "X"}, 2},  // cut to 10 characters
        {"cl1 CA ca", {"Cl1", "Ca", "Ca"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const NameList list = split_names(c.line);
        EXPECT_EQ(names_of(list), c.slots);
        EXPECT_EQ(list.count, c.n);
    }
    // One name more than the list takes: A21 is dropped, the count stays at 20 and A20 keeps the
    // last place.
    std::string many;
    for (int k = 1; k <= 21; ++k) many.append("A").append(std::to_string(k)).append(" ");
    const NameList list = split_names(many);
    EXPECT_EQ(list.count, 20);
    EXPECT_EQ(trim_right(view(list.names[19])), "A20");
}

// A model with the given atoms, ready for MEANPL.
Data with_atoms(const std::vector<std::pair<std::string, std::array<double, 3>>>& atoms) {
    Data d;
    EXPECT_TRUE(d.allocate(2, atoms.size()));
    d.NATOM = static_cast<int>(atoms.size());
    // The model counts atoms and coordinates from 1, the vector passed in from 0.
    for (int a = 1; a <= d.NATOM; ++a) {
        set_name(d.atname(a), atoms[a - 1].first);
        for (int c = 1; c <= 3; ++c) d.atxyz(c, a) = atoms[a - 1].second[c - 1];
    }
    return d;
}

// The vector and the flag are filled inside the run, so they hold what MEANPL left even when it
// ended the run early. The other fields are copied from the run's result and the platform double
// afterwards.
struct Outcome {
    int status = -1;  // -1: MEANPL returned
    std::vector<std::string> lines;
    double refvec[3];
    Reverse reverse;
    std::vector<std::string> warnings;
    int dialogs_shown = 0;
};

Outcome meanpl(const Data& atoms, const std::string& typed, bool reverse = false,
               int dialog_outcome = 1,
               const std::optional<platform::ReferenceAnswers>& given = std::nullopt) {
    // The reset has to come before the dialog answers are set, or it would wipe them.
    test_platform.reset();
    test_platform.dialog_names = typed;
    test_platform.dialog_reverse = reverse;
    test_platform.dialog_outcome = dialog_outcome;
    Outcome out;
    const RunResult r = run_until_ended([&](Data&) {
        // These three values stand for the axis at the bcp that a caller would pass in, and are
        // easy to recognise when MEANPL leaves the vector alone.
        out.refvec[0] = 0.25;
        out.refvec[1] = 0.5;
        out.refvec[2] = 0.75;
        // 7 is neither of the two valid results, so a flag that was never written would show.
        out.reverse = static_cast<Reverse>(7);
        MEANPL(atoms, out.refvec, out.reverse, given);
    });
    out.status = r.status;
    out.lines = r.lines;
    out.warnings = test_platform.warnings;
    out.dialogs_shown = test_platform.dialogs_shown;
    return out;
}

const std::string kBcpLine = " Reference vector is the principal axis of ellipticity at the bcp";
const std::string kPairLine = " Reference vector is the defined interatomic vector";
const std::string kPlaneLine = " Reference vector is the normal to the defined plane";

// One unknown name falls back to the axis at the bcp and says so. With two names of which one is
// unknown, the vector also stays as it was but no host line is sent. Three atoms at one point
// still give a unit vector, (1, 0, 0).
TEST(Meanpl, ReferenceVectorCases) {
    const Data atoms = with_atoms({{"C1", {0, 0, 0}},
                                   {"O1", {1, 2, 3}},
                                   {"P1", {0, 0, 5}},
                                   {"P2", {1, 0, 5}},
                                   {"P3", {0, 1, 5}},
                                   {"P4", {1, 1, 5}},
                                   {"A1", {1, 2, 3}}});
    struct Case {
        const char* typed;
        std::vector<std::string> lines;
        std::array<double, 3> refvec;
    } cases[] = {
        {"", {kBcpLine}, {0.25, 0.5, 0.75}},
        {"c1", {kBcpLine}, {0.25, 0.5, 0.75}},
        {"nothere", {kBcpLine}, {0.25, 0.5, 0.75}},
        {"C1 O1", {kPairLine}, {-1, -2, -3}},
        {"o1,c1", {kPairLine}, {1, 2, 3}},
        {"C1 C1", {kPairLine}, {0, 0, 0}},
        {"C1 X9", {}, {0.25, 0.5, 0.75}},
        {"C1,,O1", {}, {0.25, 0.5, 0.75}},  // the blank slot is looked up too
        {"p1 p2 p3 p4", {kPlaneLine, " The number of atoms defining this plane is 4"}, {0, 0, 1}},
        {"A1 A1 A1", {kPlaneLine, " The number of atoms defining this plane is 3"}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const Outcome out = meanpl(atoms, c.typed);
        EXPECT_EQ(out.status, -1);
        EXPECT_EQ(out.lines, c.lines);
        // Signs are ignored because the normal of a plane may point either way.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(std::fabs(out.refvec[k]), std::fabs(c.refvec[k]), 1e-12);
        // For a pair the sign does count, as the vector is the first atom minus the second: C1 O1
        // gives (0, 0, 0) - (1, 2, 3) = (-1, -2, -3), and the other order gives (1, 2, 3).
        if (c.lines.size() == 1 && c.lines[0] == kPairLine) {
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(out.refvec[k], c.refvec[k]);
            }
        }
    }
}

TEST(Meanpl, TwentyNamesAllFound) {
    std::vector<std::pair<std::string, std::array<double, 3>>> atoms;
    std::string typed;
    for (int k = 1; k <= 20; ++k) {
        const std::string number = std::to_string(k);
        // The atoms lie on a circle in the plane z = 2, so the normal is the z axis.
        atoms.push_back(
            {std::string("H").append(number), {std::cos(k * 0.3), std::sin(k * 0.3), 2.0}});
        // The last name also gets a comma, which must not count as another name.
        typed.append("h").append(number).append(",");
    }
    const Outcome out = meanpl(with_atoms(atoms), typed);
    EXPECT_EQ(out.lines, (std::vector<std::string>{
                             kPlaneLine, " The number of atoms defining this plane is 20"}));
    EXPECT_NEAR(std::fabs(out.refvec[2]), 1.0, 1e-12);
}

TEST(Meanpl, CollinearAtomsGiveAUnitNormalOfTheLine) {
    const Outcome out =
        meanpl(with_atoms({{"A", {0, 0, 0}}, {"B", {1, 1, 0}}, {"C", {2, 2, 0}}}), "A B C");
    // A line has no single normal, so the test asks only for unit length and a right angle to the
    // line, not for fixed components.
    const double* v = out.refvec;
    EXPECT_NEAR(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], 1.0, 1e-12);
    EXPECT_NEAR(v[0] + v[1], 0.0, 1e-12);  // perpendicular to (1, 1, 0)
}

TEST(Meanpl, ReverseAndCancel) {
    const Data atoms = with_atoms({{"C1", {0, 0, 0}}});
    EXPECT_EQ(meanpl(atoms, "", true).reverse, 1);
    EXPECT_EQ(meanpl(atoms, "", false).reverse, 0);
    // Outcome 1 accepts the dialog. Both other codes end the run with status 1 before the names
    // are used, so no reference line is sent.
    for (int code : {0, 2}) {
        const Outcome out = meanpl(atoms, "C1 C1", true, code);
        EXPECT_EQ(out.status, 1);
        EXPECT_EQ(out.lines, (std::vector<std::string>{" User halts program", "PROG_FINISH"}));
    }
}

TEST(Meanpl, DialogLibraryCallsInOrder) {
    meanpl(with_atoms({{"C1", {0, 0, 0}}, {"O2", {1, 0, 0}}}), "");
    const platform::DialogModel& d = test_platform.last_dialog;
    // The order is part of the check: the blue text colour is set inside the frame and put back to
    // the default before the frame closes, so the label of the edit field is not coloured.
    const std::vector<std::string> expected = {
        "VEKOPENDIALOGBOXW(Atoms to define reference vector)",
        "VEKOPENBOXW(raised| )",
        "VEKWINDOWPROPERTIESW(topmost,no_maxminbox,no_sysmenu)",
        "VEKTEXTCOLORW(0,0,255)",
        "VEKWRITESTRINGW(A reference vector must be defined to calculate the angle|35,0)",
        "VEKFORMFEEDW",
        "VEKWRITESTRINGW(with the principal axis of ellipticity (eigenvector #2).|35,0)",
        "VEKFORMFEEDW",
        "VEKWRITESTRINGW(If three or more atoms are given, the reference vector is|35,0)",
        "VEKFORMFEEDW",
        "VEKWRITESTRINGW(the normal to that plane (i.e a phi(ref) angle of zero means|35,0)",
        "VEKFORMFEEDW",
        "VEKWRITESTRINGW(that the principal axis of ellipticity is perpendicular|35,0)",
        "VEKFORMFEEDW",
        "VEKWRITESTRINGW(to that plane). If two atoms are given, the interatomic vector|35,0)",
        "VEKFORMFEEDW",
        "VEKWRITESTRINGW(is the reference vector. If no atoms are given, the principal|35,0)",
        "VEKFORMFEEDW",
        "VEKWRITESTRINGW(axis of ellipticity at the bcp is taken as the reference vector.|35,0)",
        "VEKTEXTCOLORDEFAULTW",
        "VEKCLOSEBOXW",
        "VEKFORMFEEDW",
        "VEKWRITESTRINGW(Atom names :|10,0)",
        "VEKEDITSTRINGW(255,30)",
        "VEKFORMFEEDW",
        "VEKNEWLINEW",
        "VEKCHECKBOXW(Reverse direction of plot)",
        "VEKCLOSEDIALOGBOXW(1,0)",
    };
    EXPECT_EQ(d.calls, expected);
    // The edit field starts empty and the box clear at every call, whatever
    // REVERSE held before.
    EXPECT_EQ(test_platform.initial_edit_text, std::string(255, ' '));
    // The flag held 7 when MEANPL was called, so a box that took its start from the caller would
    // not be clear.
    EXPECT_EQ(test_platform.initial_check, 0);
    // The model's atoms go with the dialog, for a dialog that lists them.
    EXPECT_EQ(d.atom_names, (std::vector<std::string>{"C1", "O2"}));
    // Text in the frame is written between the two colour calls, so each such item must carry the
    // blue and not the default.
    for (const platform::DialogItem& item : d.items) {
        if (item.kind == platform::DialogItem::Kind::text && item.in_frame) {
            EXPECT_FALSE(item.colour.is_default);
            EXPECT_EQ(item.colour.blue, 255);
        }
    }
}

}  // namespace

namespace {

// The atoms of the reference cases: a pair, a square, one point, a line and a line with
// one atom 1% of its length off it.
Data problem_atoms() {
    // The order matters, since names may also be given by position, 1 to 11. C1 and L1 share a
    // point, as do O1 and A1. L3 is 0.001 off the line through L1 and L2 and still counts as on
    // it, while L4, at 0.5, is far enough off to define a plane.
    return with_atoms({{"C1", {0, 0, 0}},
                       {"O1", {1, 2, 3}},
                       {"P1", {0, 0, 5}},
                       {"P2", {1, 0, 5}},
                       {"P3", {0, 1, 5}},
                       {"P4", {1, 1, 5}},
                       {"A1", {1, 2, 3}},
                       {"L1", {0, 0, 0}},
                       {"L2", {1, 1, 0}},
                       {"L3", {2, 2, 0.001}},
                       {"L4", {2, 2, 0.5}}});
}

// From a script (or the Windows window) the run goes on as it always has; the names that
// give no reference and the reference used instead are told on the side.
TEST(Meanpl, NamesThatGiveNoReferenceAreWarnedAbout) {
    const std::string plane3 = " The number of atoms defining this plane is 3";
    // L1 L2 C1 has just two distinct points and so counts as a line. Naming P1 twice brings no
    // warning here, because the other atoms still define a plane and the count stays 4.
    struct Case {
        const char* typed;
        std::vector<std::string> lines;
        const char* warning;  // "": none
    } cases[] = {
        {"X9", {kBcpLine}, "no atom named X9 in the model (its atoms: C1 O1 P1 P2"},
        {"C1 X9 Y9", {}, "no atoms named X9, Y9 in the model"},
        {"C1,,O1", {}, "an empty name between commas"},
        {"c1", {kBcpLine}, "one atom, C1, gives no direction; reference vector: the principal"},
        {"C1 C1", {kPairLine}, "C1 C1 lie at one point and give no direction"},
        {"O1 A1", {kPairLine}, "O1 A1 lie at one point"},
        {"A1 A1 A1", {kPlaneLine, plane3}, "A1 A1 A1 lie at one point and define no plane"},
        {"L1 L2 L3", {kPlaneLine, plane3}, "L1 L2 L3 lie on one line and define no plane"},
        {"L1 L2 C1", {kPlaneLine, plane3}, "lie on one line"},
        {"L1 L2 L4", {kPlaneLine, plane3}, ""},
        {"P1 P2 P3 P1", {kPlaneLine, " The number of atoms defining this plane is 4"}, ""},
        {"C1 O1", {kPairLine}, ""},
        {"", {kBcpLine}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const Outcome out = meanpl(problem_atoms(), c.typed);
        EXPECT_EQ(out.status, -1);
        EXPECT_EQ(out.lines, c.lines);
        // Unusable names do not bring the dialog up a second time.
        EXPECT_EQ(out.dialogs_shown, 1);
        if (*c.warning == '\0') {
            // The streamed text is evaluated only when the check fails, that is when there is a
            // warning, so front() is not called on an empty list.
            EXPECT_TRUE(out.warnings.empty()) << out.warnings.front();
        } else {
            ASSERT_EQ(out.warnings.size(), 1u);
            // rfind with a start of 0 can match only at the beginning, which makes this a test for
            // the prefix.
            EXPECT_EQ(out.warnings[0].rfind("warning: ", 0), 0u) << out.warnings[0];
            EXPECT_NE(out.warnings[0].find(c.warning), std::string::npos) << out.warnings[0];
            EXPECT_NE(out.warnings[0].find("; reference vector: "), std::string::npos);
        }
    }
}

// Answers from the command line: nothing is asked, atoms may be named by position, and a
// list that gives no reference or names an atom twice ends the run with status 2.
TEST(Meanpl, GivenAnswers) {
    const std::string problem = " Cannot use the reference atoms: ";
    struct Case {
        // Numbers and names can be mixed: "3 P2 5 6" is P1 to P4. "C1 1" is found to be a repeat
        // because both entries lead to the same atom, and 12 is past the eleven atoms. An empty
        // list is no error and keeps the axis at the bcp.
        const char* atoms;
        bool reverse;
        // Status 2 sets unusable answers apart from a cancelled dialog, which ends with 1.
        int status;
        std::vector<std::string> lines;
        std::array<double, 3> refvec;  // when MEANPL returned
    } cases[] = {
        {"", false, -1, {kBcpLine}, {0.25, 0.5, 0.75}},
        {"C1 O1", true, -1, {kPairLine}, {-1, -2, -3}},
        {"2,1", false, -1, {kPairLine}, {1, 2, 3}},
        {"3 P2 5 6",
         false,
         -1,
         {kPlaneLine, " The number of atoms defining this plane is 4"},
         {0, 0, 1}},
        {"X9 C1", false, 2, {problem + "no atom named X9 in the model", "PROG_FINISH"}, {}},
        {"12 1", false, 2, {problem + "no atom named 12 in the model", "PROG_FINISH"}, {}},
        {"c1", false, 2, {problem + "one atom, C1, gives no direction", "PROG_FINISH"}, {}},
        {"C1 1", false, 2, {problem + "C1 is named twice", "PROG_FINISH"}, {}},
        {"P1 P2 P3 P1", false, 2, {problem + "P1 is named twice", "PROG_FINISH"}, {}},
        {"O1 A1",
         false,
         2,
         {problem + "O1 A1 lie at one point and give no direction", "PROG_FINISH"},
         {}},
        {"L1 L2 L3",
         false,
         2,
         {problem + "L1 L2 L3 lie on one line and define no plane", "PROG_FINISH"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.atoms);
        // The dialog double is given no names and a clear box, so the results can come only from
        // the answers passed in.
        const Outcome out =
            meanpl(problem_atoms(), "", false, 1, platform::ReferenceAnswers{c.atoms, c.reverse});
        EXPECT_EQ(out.dialogs_shown, 0);
        EXPECT_EQ(out.status, c.status);
        EXPECT_EQ(out.lines, c.lines);
        if (c.status == -1) {
            EXPECT_TRUE(out.warnings.empty());
            EXPECT_EQ(out.reverse, c.reverse ? 1 : 0);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(std::fabs(out.refvec[k]), std::fabs(c.refvec[k]), 1e-12);
        } else {
            // The usage message names the problem and lists the model's atoms.
            ASSERT_EQ(out.warnings.size(), 1u);
            EXPECT_EQ(out.warnings[0].rfind(std::string("--ref ") + c.atoms + ": ", 0), 0u)
                << out.warnings[0];
            EXPECT_NE(out.warnings[0].find("\nThe atoms of the model: C1 O1 P1 P2 P3 P4 A1 L1 L2 "
                                           "L3 L4\nRun 'bondprofile --help' for usage."),
                      std::string::npos)
                << out.warnings[0];
        }
    }
}

}  // namespace
