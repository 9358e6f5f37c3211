// The report reader: fatal conditions and their order, the counting and
// numbering rules, unreadable rows, dropped points and line handling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/data.hpp"
#include "input/reader.hpp"
#include "tests/report_builder.hpp"
#include "tests/test_platform.hpp"

using namespace report;

namespace {

const std::string kTitle = title("C(1)-C(2)");
const std::string kSummary = summary(cp_row(1, 0, 0, 0));
const std::string kAtoms = " Atom table\n" + atom_row(1, "C(1)", 0, 0, -1.25) +
                           atom_row(2, "C(2)", 0, 0, 1.25) + atom_row(3, "H(1)", 1, 1, 1);
const std::string kUnits = " Quantities are in atomic units\n";

std::string points_on_z(std::initializer_list<double> zs) {
    std::string text;
    for (double z : zs) text += point(0, 0, z, 0.3, -2, -1, 4);
    return text;
}

const std::string kPoints = points_on_z({0, -0.1, -0.2, 0, 0.1, 0.2});

RunResult run_report(const std::string& text) {
    ScratchDir dir;
    dir.write("qx_pro.out", text);
    test_platform.reset();
    return run_main();
}

const std::vector<std::string> kCounts = {" Number of atoms in the model is 3",
                                          " Number of given points along bond path is 6"};

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Entries so large that the rotations overflow: no convergence.
const double kOverflowingHessian[3][3] = {{1e308, 1e308, 1e308}, {0, 1e308, -1e308}, {0, 0, 1e308}};

struct FatalCase {
    const char* what;
    std::string report;
    std::vector<std::string> lines;
};

TEST(Reader, FatalConditionsEndWithTheirLineInOrder) {
    const std::string more = " More than one profile in QX_PRO.OUT : cannot process file.";
    const std::string no_bcp = " Cannot find coordinates of bcp in QX_pro.out";
    const std::string no_profile = " No profiles found in QX_PRO.OUT- is verbose level > 1 ?";
    const FatalCase cases[] = {
        {"two titles", kTitle + kTitle + kSummary + kAtoms + kPoints, {more}},
        {"two summaries", kTitle + kSummary + kSummary + kAtoms + kPoints, {more}},
        {"two rows",
         kTitle + summary(cp_row(1, 0, 0, 0) + cp_row(2, 1, 1, 1)) + kAtoms + kPoints,
         {more}},
        {"no summary", kTitle + kAtoms + kPoints, {no_bcp}},
        {"letter in the coordinates",
         kTitle + summary(cp_row(1, 0, 0, 0).replace(45, 1, "x")) + kAtoms + kPoints,
         {no_bcp}},
        {"no atoms", kTitle + kSummary + kPoints, {" No atoms found"}},
        {"one point line",
         kTitle + kSummary + kAtoms + points_on_z({0}),
         {kCounts[0], " Number of given points along bond path is 1", no_profile}},
        {"no point line",
         kTitle + kSummary + kAtoms,
         {kCounts[0], " Number of given points along bond path is 0", no_profile}},
        {"three starting points",
         kTitle + kSummary + kAtoms + points_on_z({0, -0.1, 0, 0.1, 0}),
         {kCounts[0], " Number of given points along bond path is 5",
          " More than two bcp starting points in list ?"}},
        {"eigen-solver fails",
         kTitle + kSummary + kAtoms + point_with(0, 0, 0, 0.3, kOverflowingHessian) +
             points_on_z({0.1}),
         {kCounts[0], " Number of given points along bond path is 2",
          " Failed to find eigenvectors"}},
    };
    for (const FatalCase& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = run_report(c.report);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.lines, plus(c.lines, {"PROG_FINISH"}));
    }
}

TEST(Reader, MissingReportEndsAtOnce) {
    ScratchDir dir;
    test_platform.reset();
    const RunResult r = run_main();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.lines, (std::vector<std::string>{" Cannot open QX_PRO.OUT", "PROG_FINISH"}));
}

TEST(Reader, AtomNumberingCountsOnlyTheNextNumber) {
    struct Case {
        const char* what;
        std::string atoms;
        int natom;
        std::vector<std::string> names;
    } cases[] = {
        {"gap",
         atom_row(1, "C1", 0, 0, 0) + atom_row(2, "C2", 0, 0, 1) + atom_row(4, "C4", 0, 0, 2) +
             atom_row(5, "C5", 0, 0, 3),
         2,
         {"C1", "C2"}},
        {"from zero",
         atom_row(0, "X0", 0, 0, 0) + atom_row(1, "C1", 0, 0, 0) + atom_row(2, "C2", 0, 0, 1),
         2,
         {"C1", "C2"}},
        {"late continuation",
         atom_row(1, "C1", 0, 0, 0) + atom_row(3, "C3", 0, 0, 0) + " text\n" +
             atom_row(2, "C2", 0, 0, 1) + atom_row(3, "CL3", 0, 0, 2),
         3,
         {"C1", "C2", "Cl3"}},
        {"case rule",
         atom_row(1, "ni1", 0, 0, 0) + atom_row(2, "h12", 0, 0, 0) + atom_row(3, "c(1)", 0, 0, 0) +
             atom_row(4, " C(1)", 0, 0, 0),
         4,
         {"Ni1", "H12", "C(1)", " c(1)"}},
        {"bracket in a used field",
         atom_row(1, "C1", 0, 0, 0) + atom_row(2, "C2", 0, 0, 0).replace(20, 1, "(") +
             atom_row(2, "N2", 0, 0, 0),
         2,
         {"C1", "N2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run_report(kTitle + kSummary + c.atoms + kPoints);
        ASSERT_EQ(DATA.NATOM, c.natom);
        for (int a = 1; a <= c.natom; ++a)
            EXPECT_EQ(trim_right(view(DATA.atname(a))), c.names[a - 1]);
    }
}

TEST(Reader, AtomRowEndingAtColumn68ReadsZ0) {
    std::string row = atom_row(1, "O1", 1.5, 2.5, 3.5);
    row = row.substr(0, 68) + "\n";
    run_report(kTitle + kSummary + row + kPoints);
    ASSERT_EQ(DATA.NATOM, 1);
    EXPECT_EQ(DATA.atxyz(1, 1), 1.5 * 0.529177249);
    EXPECT_EQ(DATA.atxyz(2, 1), 2.5 * 0.529177249);
    EXPECT_EQ(DATA.atxyz(3, 1), 0.0);
}

TEST(Reader, CriticalPointRowRules) {
    // Text in columns 7-40 is not read; a row numbered 2 leaves the bcp at 0.
    std::string row = cp_row(1, 0.5, 0, 0);
    row.replace(10, 5, "X(Y)-");
    run_report(kTitle + summary(row) + kAtoms + points_on_z({0, 0.1}));
    EXPECT_EQ(DATA.BCP[0], 0.5);
    run_report(kTitle + summary(cp_row(2, 0.5, 0, 0)) + kAtoms + points_on_z({0, 0.1}));
    EXPECT_EQ(DATA.BCP[0], 0.0);
    EXPECT_EQ(DATA.ISTART[0], 1);  // the point at the origin starts a profile
}

TEST(Reader, ReadErrorsDropPointsAndGiveBackTheirSlot) {
    const std::string good = point(0, 0, 0.3, 0.25, -2, -1, 4);
    struct Case {
        const char* what;
        std::string bad;
        int nerr;
    } cases[] = {
        {"two leading blanks", "  " + point(0, 0, 0.2, 0.5, -1, -1, 1), 1},
        {"two numbers", "The point is  0.0 0.2\n" + density_line(0.5) + block_end(), 1},
        {"word before the density", point_line(0, 0, 0.2) + " Property : rho 0.5\n" + block_end(),
         1},
        {"letter in a Hessian row",
         point_line(0, 0, 0.2) + density_line(0.5) + " Hessian of Rho      1.0x\n" + block_end(),
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r =
            run_report(kTitle + kSummary + kAtoms + points_on_z({0, -0.1}) + c.bad + good + kUnits);
        EXPECT_EQ(DATA.NERR, c.nerr);
        ASSERT_EQ(DATA.NPOINT, 3);
        // The good point took the slot of the bad one.
        EXPECT_EQ(DATA.ptxyz(3, 3), 0.3 * 0.529177249);
        EXPECT_EQ(DATA.rho(3), 0.25);
        ASSERT_GE(r.lines.size(), 3u);
        EXPECT_EQ(r.lines[1], " Number of given points along bond path is 4");
        EXPECT_EQ(r.lines[2], " Number of saved points along bond path is 3 (read errors = " +
                                  std::to_string(c.nerr) + ")");
    }
}

TEST(Reader, BlockRules) {
    // A report ending inside the block of its last point keeps that point;
    // a "The point is" inside a block is ignored and its lines overwrite.
    run_report(kTitle + kSummary + kAtoms + kUnits + points_on_z({0}) + point_line(0, 0, 0.1) +
               density_line(0.7));
    EXPECT_EQ(DATA.NPOINT, 2);
    EXPECT_EQ(DATA.rho(2), 0.7);

    run_report(kTitle + kSummary + kAtoms + kUnits + point_line(0, 0, 0) + density_line(0.1) +
               point_line(0, 0, 0.5) + density_line(0.2) + block_end() + density_line(0.9) +
               points_on_z({0.1}));
    EXPECT_EQ(DATA.NPOINT, 2);
    EXPECT_EQ(DATA.rho(1), 0.2);
    EXPECT_EQ(DATA.ptxyz(3, 1), 0.0);
}

TEST(Reader, UnitsLineRules) {
    const std::string base = kTitle + kSummary + kAtoms + kPoints;
    struct Case {
        std::string tail;
        int unitln, aunits;
    } cases[] = {
        {"", 0, 1},
        {kUnits, 1, 1},
        {" Quantities are in e/Ang units\n", 1, 0},
        {kUnits + " Quantities are in e/Ang units\n", 1, 1},  // the first line decides
    };
    for (const Case& c : cases) {
        run_report(base + c.tail);
        EXPECT_EQ(DATA.UNITLN, c.unitln);
        EXPECT_EQ(DATA.AUNITS, c.aunits);
    }
}

TEST(Reader, WindowsLineEndsAndLongLinesReadTheSame) {
    const std::string text = kTitle + kSummary + kAtoms + kPoints + kUnits;
    const RunResult plain = run_report(text);
    std::string crlf;
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    EXPECT_EQ(run_report(crlf).lines, plain.lines);
    // A long line whose cut-off rest would look like a point line.
    const std::string longline = std::string(255, '#') + "The point is 1 2 3\n";
    EXPECT_EQ(run_report(longline + text).lines, plain.lines);
}

TEST(Getnam, NamesFromTheTitle) {
    const std::pair<std::string, std::pair<std::string, std::string>> cases[] = {
        {" Bond Path Analysis for O(1)-H(1)", {"O(1)", "H(1)"}},
        {" Bond Path Analysis for c(1)-n(2):", {"C(1)", "N(2)"}},
        {" Bond Path Analysis for cl1-ni2: more", {"Cl1", "Ni2"}},
        {" Bond Path Analysis for C1 C2", {"", ""}},  // no dash
        {" Bond Path Analysis - C1", {"", ""}},       // no "for"
        {" Bond Path Analysis for ABCDEFGHIJKL-MNOPQRSTUVWX", {"AbCDEFGHIJ", "MnOPQRSTUV"}},
    };
    for (const auto& [title_text, names] : cases) {
        Line line;
        set_text(line, title_text);
        Name got[2];
        GETNAM(line, got);
        EXPECT_EQ(trim_right(view(got[0])), names.first) << title_text;
        EXPECT_EQ(trim_right(view(got[1])), names.second) << title_text;
    }
}

}  // namespace
