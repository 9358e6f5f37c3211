// The report reader: fatal conditions and their order, the counting and
// numbering rules, unreadable rows, dropped points and line handling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/reader.hpp"
#include "model/data.hpp"
#include "tests/report_builder.hpp"
#include "tests/test_platform.hpp"

using namespace bondprofile;

using namespace report;

namespace {

// The report fragments below are joined by the tests in different orders and with parts left out.
// The summary puts the bcp at the origin, so a point at z = 0 lies on it and starts a profile.
const std::string kTitle = title("C(1)-C(2)");
const std::string kSummary = summary(cp_row(1, 0, 0, 0));
// Three rows numbered 1 to 3 without a gap, which is why runs using this table report 3 atoms.
const std::string kAtoms = " Atom table\n" + atom_row(1, "C(1)", 0, 0, -1.25) +
                           atom_row(2, "C(2)", 0, 0, 1.25) + atom_row(3, "H(1)", 1, 1, 1);
const std::string kUnits = " Quantities are in atomic units\n";

// One point per value, with the same density and curvature numbers throughout, so that position
// alone tells the points apart.
std::string points_on_z(std::initializer_list<double> zs) {
    std::string text;
    for (double z : zs) text += point(0, 0, z, 0.3, -2, -1, 4);
    return text;
}

// The list visits the bcp twice: 0, -0.1, -0.2 is one profile and 0, 0.1, 0.2 the other. That
// makes six given points with starting points 1 and 4.
const std::string kPoints = points_on_z({0, -0.1, -0.2, 0, 0.1, 0.2});

// Runs the whole program on the text as its report, in a scratch directory of its own and with the
// platform reset, so that no run sees the lines or files of another. The directory object ends
// with this call; a test that looks at output files has to hold its own.
RunResult run_report(const std::string& text) {
    ScratchDir dir;
    dir.write("qx_pro.out", text);
    test_platform.reset();
    return run_main();
}

// The first entry goes with kAtoms whatever points follow it, so the fatal cases reuse it with
// point counts of their own.
const std::vector<std::string> kCounts = {" Number of atoms in the model is 3",
                                          " Number of given points along bond path is 6"};

// The first list is taken by value, so appending leaves the caller's list as it was.
std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Entries so large that the rotations overflow: no convergence.
const double kOverflowingHessian[3][3] = {{1e308, 1e308, 1e308}, {0, 1e308, -1e308}, {0, 0, 1e308}};

// The lines hold what the host receives before the closing PROG_FINISH, which the loop adds for
// every case.
struct FatalCase {
    const char* what;
    std::string report;
    std::vector<std::string> lines;
};

// Comparing the full list of lines shows how far a run got. Duplicates, a missing bcp and missing
// atoms end it before any count is sent; too few points, too many starts and a failed
// decomposition come after both counts.
TEST(Reader, FatalConditionsEndWithTheirLineInOrder) {
    const std::string more = " More than one profile in QX_PRO.OUT : cannot process file.";
    const std::string no_bcp = " Cannot find coordinates of bcp in QX_pro.out";
    const std::string no_profile = " No profiles found in QX_PRO.OUT- is verbose level > 1 ?";
    // Each report departs from a good one in a single respect. Two rows in one summary count as
    // two profiles just as two summaries do. One point line is too few for a profile, while the
    // two of the last case get past that check and reach the eigen-solver. In 0, -0.1, 0, 0.1, 0
    // the points 1, 3 and 5 lie on the bcp, one start too many.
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

// No report is written here, so the failure to open it comes before any other condition and no
// count line appears.
TEST(Reader, MissingReportEndsAtOnce) {
    ScratchDir dir;
    test_platform.reset();
    const RunResult r = run_main();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.lines, (std::vector<std::string>{" Cannot open QX_PRO.OUT", "PROG_FINISH"}));
}

// A row is taken only when its number is one more than the atoms held so far. After 1 and 2 the
// table waits for 3, so rows 4 and 5 are passed over and the count stays 2. Neither a skipped row
// nor a line of text ends the table: in the late continuation the first row 3 is passed over, then
// 2 and the second row 3 are taken.
TEST(Reader, AtomNumberingCountsOnlyTheNextNumber) {
    // The case rule goes by position: the first character becomes upper case and the second lower,
    // so CL3 gives Cl3, and " C(1)" gives " c(1)" because its C stands second. A row with an
    // unreadable field is not counted, so number 2 stays open and N2 takes it.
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
        const RunResult r = run_report(kTitle + kSummary + c.atoms + kPoints);
        ASSERT_FALSE(r.lines.empty());
        EXPECT_EQ(r.lines[0], " Number of atoms in the model is " + std::to_string(c.natom));
        // The names are indexed up to this count below, so a wrong count has to stop the test
        // here. Atom columns count from 1, the expected names from 0.
        ASSERT_EQ(r.data.NATOM, c.natom);
        for (int a = 1; a <= c.natom; ++a)
            EXPECT_EQ(trim_right(view(r.data.atname(a))), c.names[a - 1]);
    }
}

// A row cut off before its z field is still an atom, with x and y kept and z taken as 0 instead of
// 3.5.
TEST(Reader, AtomRowEndingAtColumn68ReadsZ0) {
    std::string row = atom_row(1, "O1", 1.5, 2.5, 3.5);
    // The cut removes the line end along with the z field, so it is put back to keep the next line
    // separate.
    row = row.substr(0, 68) + "\n";
    const RunResult r = run_report(kTitle + kSummary + row + kPoints);
    ASSERT_EQ(r.data.NATOM, 1);
    // Stored coordinates are the report's values times the bohr length in Angstrom, even though
    // this report has no units line.
    EXPECT_EQ(r.data.atxyz(1, 1), 1.5 * 0.529177249);
    EXPECT_EQ(r.data.atxyz(2, 1), 2.5 * 0.529177249);
    EXPECT_EQ(r.data.atxyz(3, 1), 0.0);
}

TEST(Reader, CriticalPointRowRules) {
    // Text in columns 7-40 is not read; a row numbered 2 leaves the bcp at 0.
    std::string row = cp_row(1, 0.5, 0, 0);
    // Five characters replace five, so the coordinate columns further right do not move.
    row.replace(10, 5, "X(Y)-");
    const RunResult read = run_report(kTitle + summary(row) + kAtoms + points_on_z({0, 0.1}));
    EXPECT_EQ(read.data.BCP[0], 0.5);
    const RunResult unnumbered =
        run_report(kTitle + summary(cp_row(2, 0.5, 0, 0)) + kAtoms + points_on_z({0, 0.1}));
    EXPECT_EQ(unnumbered.data.BCP[0], 0.0);
    // The point at the origin starts a profile.
    ASSERT_GE(unnumbered.lines.size(), 6u);
    // The sixth line follows the three counts, the header and the atom names. Only one point lies
    // on the bcp, so the second starting point stays 0.
    EXPECT_EQ(unnumbered.lines[5], " Starting points of back and forward profiles are 1 and 0");
}

// The points at 0 and -0.1 fill slots 1 and 2. The bad block is counted as given but not as saved,
// so its slot 3 goes to the good point: 4 given, 3 saved, 1 read error. The bad points use a z and
// density unlike the good one's, so leftovers would show.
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
        ASSERT_GE(r.lines.size(), 3u);
        ASSERT_EQ(r.data.NPOINT, 3);
        // The good point took the slot of the bad one.
        EXPECT_EQ(r.data.ptxyz(3, 3), 0.3 * 0.529177249);
        EXPECT_EQ(r.data.rho(3), 0.25);
        EXPECT_EQ(r.lines[1], " Number of given points along bond path is 4");
        EXPECT_EQ(r.lines[2], " Number of saved points along bond path is 3 (read errors = " +
                                  std::to_string(c.nerr) + ")");
    }
}

TEST(Reader, BlockRules) {
    // A report ending inside the block of its last point keeps that point;
    // a "The point is" inside a block is ignored and its lines overwrite.
    const std::string two_saved = " Number of saved points along bond path is 2 (read errors = 0)";
    // The second point has a density but no block end before the report stops, and it still counts
    // as saved without a read error.
    const RunResult unended = run_report(kTitle + kSummary + kAtoms + kUnits + points_on_z({0}) +
                                         point_line(0, 0, 0.1) + density_line(0.7));
    ASSERT_GE(unended.lines.size(), 3u);
    EXPECT_EQ(unended.lines[2], two_saved);
    EXPECT_EQ(unended.data.rho(2), 0.7);

    const RunResult nested =
        run_report(kTitle + kSummary + kAtoms + kUnits + point_line(0, 0, 0) + density_line(0.1) +
                   point_line(0, 0, 0.5) + density_line(0.2) + block_end() + density_line(0.9) +
                   points_on_z({0.1}));
    ASSERT_GE(nested.lines.size(), 3u);
    EXPECT_EQ(nested.lines[2], two_saved);
    // The second density in the block replaced 0.1, and the 0.9 after the block end belongs to no
    // point. The position stays at z = 0 because the inner point line at 0.5 was ignored.
    EXPECT_EQ(nested.data.rho(1), 0.2);
    EXPECT_EQ(nested.data.ptxyz(3, 1), 0.0);
}

TEST(Reader, ReadingsThatTheArraysNoLongerHoldStillCount) {
    // A dropped point, or a second Hessian block in one point's block, leaves
    // nothing in the arrays once its slot is reused, yet the distance and
    // Hessian steps saw it as it was read.
    const double left_behind[3][3] = {{-3, 0, 0}, {0, -1, 0}, {0, 0, 5}};
    const std::string bad_density = " Property Rho : nothing\n";
    const std::string head = kTitle + kSummary + kAtoms + kUnits;

    // Dropped at the bcp: still the first starting point, with the number the
    // kept point at the bcp takes after it; the sign has turned positive.
    const RunResult dropped_at_bcp = run_report(head + point_line(0, 0, 0) + bad_density +
                                                block_end() + points_on_z({0, 0.1, 0.2}));
    ASSERT_GE(dropped_at_bcp.lines.size(), 6u);
    EXPECT_EQ(dropped_at_bcp.lines[2],
              " Number of saved points along bond path is 3 (read errors = 1)");
    EXPECT_EQ(dropped_at_bcp.lines[5], " Starting points of back and forward profiles are 1 and 1");
    EXPECT_GT(dropped_at_bcp.data.ptdist(2), 0.0f);

    // Dropped after its Hessian: the next point, without a Hessian of its own,
    // keeps the decomposition of the dropped one (eigenvalues -3, -1, 5).
    const RunResult left =
        run_report(head + points_on_z({0, -0.1}) + point_line(0, 0, 0.2) + density_line(0.4) +
                   hessian(left_behind) + bad_density + point_line(0, 0, 0.3) + density_line(0.5) +
                   block_end() + points_on_z({0}));
    // The unreadable density closes the dropped block at once. If it stayed open, the point line
    // at 0.3 would be ignored as one inside a block. The points kept are 0, -0.1, 0.3 and 0, so
    // the one at 0.3 is number 3.
    ASSERT_EQ(left.data.NPOINT, 4);
    // The first index picks the eigenvalue in ascending order, the second the point.
    EXPECT_NEAR(left.data.eigval(1, 3), -3.0, 1e-12);
    EXPECT_NEAR(left.data.eigval(3, 3), 5.0, 1e-12);
    // Ellipticity is the ratio of the two lowest eigenvalues less one: -3 / -1 - 1 = 2.
    EXPECT_NEAR(left.data.ellip(3), 2.0, 1e-12);
    EXPECT_EQ(left.data.rho(3), 0.5);

    // A Hessian that the eigen-solver cannot decompose ends the run even when
    // a later block of the same point overwrites it.
    const double sound[3][3] = {{-2, 0, 0}, {0, -1, 0}, {0, 0, 4}};
    const RunResult overwritten =
        run_report(head + point_line(0, 0, 0) + density_line(0.3) + hessian(kOverflowingHessian) +
                   hessian(sound) + block_end() + points_on_z({0.1}));
    EXPECT_EQ(overwritten.status, 1);
    ASSERT_GE(overwritten.lines.size(), 3u);
    // This line stands where the saved-points count would come, so the run ends while points are
    // still being read, before the second Hessian could replace the first.
    EXPECT_EQ(overwritten.lines[2], " Failed to find eigenvectors");
}

// Without a units line the header names EXTREME with atomic units and no coordinates file is
// written. Either kind of units line switches the program name to QXPROP and brings the file; the
// wording then decides the units shown.
TEST(Reader, UnitsLineRules) {
    const std::string base = kTitle + kSummary + kAtoms + kPoints;
    // UNITLN shows as the header's program and the coordinates file, AUNITS
    // as the header's units.
    const std::string extreme = " Ellipticity profile data from EXTREME (atomic units)";
    const std::string atomic = " Ellipticity profile data from QXPROP (atomic units)";
    const std::string angstrom = " Ellipticity profile data from QXPROP (Angstrom units)";
    struct Case {
        std::string tail;
        std::string header;
        bool coords;
    } cases[] = {
        {"", extreme, false},
        {kUnits, atomic, true},
        {" Quantities are in e/Ang units\n", angstrom, true},
        {kUnits + " Quantities are in e/Ang units\n", atomic, true},  // the first line decides
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        // The directory is held here, not in run_report, because the coordinates file is looked
        // for after the run.
        ScratchDir dir;
        dir.write("qx_pro.out", base + c.tail);
        test_platform.reset();
        const RunResult r = run_main();
        ASSERT_GE(r.lines.size(), 4u);
        EXPECT_EQ(r.lines[3], c.header);
        EXPECT_EQ(dir.exists("gaussian.coords"), c.coords);
    }
}

TEST(Reader, WindowsLineEndsAndLongLinesReadTheSame) {
    const std::string text = kTitle + kSummary + kAtoms + kPoints + kUnits;
    const RunResult plain = run_report(text);
    std::string crlf;
    for (char c : text) {
        // Only a line feed gets a carriage return before it, so the text differs from the plain
        // one in its line ends alone.
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    EXPECT_EQ(run_report(crlf).lines, plain.lines);
    // A long line whose cut-off rest would look like a point line.
    const std::string longline = std::string(255, '#') + "The point is 1 2 3\n";
    // The filler takes up all 255 characters that are kept of a line. If the rest were read as a
    // line of its own, the given count would no longer match the plain run.
    EXPECT_EQ(run_report(longline + text).lines, plain.lines);
}

// The row readers hand back what they read; nothing else is touched.
TEST(Rows, CriticalPointAndAtomRows) {
    Line line;
    set_text(line, cp_row(1, 0.5, -0.25, 2));
    const std::optional<CpRow> cp = read_cp_row(line);
    ASSERT_TRUE(cp.has_value());
    EXPECT_EQ(cp->number, 1);
    EXPECT_EQ(cp->xyz[0], 0.5);
    EXPECT_EQ(cp->xyz[1], -0.25);
    EXPECT_EQ(cp->xyz[2], 2.0);
    // The letter falls within a coordinate field, and one unreadable field makes the whole row
    // yield nothing.
    set_text(line, cp_row(1, 0.5, 0, 0).replace(45, 1, "x"));
    EXPECT_FALSE(read_cp_row(line).has_value());

    set_text(line, atom_row(3, "cl(3)", 1.5, 2.5, -3.5));
    // The second argument is the number the row must carry, which is how the atom table passes
    // over rows out of sequence.
    const std::optional<AtomRow> atom = read_atom_row(line, 3);
    ASSERT_TRUE(atom.has_value());
    EXPECT_EQ(view(atom->name), "cl(3)     ");  // as written: the case rule is the pass's
    EXPECT_EQ(atom->xyz[0], 1.5);
    EXPECT_EQ(atom->xyz[1], 2.5);
    EXPECT_EQ(atom->xyz[2], -3.5);
    EXPECT_FALSE(read_atom_row(line, 2).has_value());  // numbered otherwise
    set_text(line, atom_row(3, "C3", 0, 0, 0).replace(20, 1, "("));
    EXPECT_FALSE(read_atom_row(line, 3).has_value());  // the unused fields must read too
}

// The names stand after "for", split at the dash, with the second ending at a colon. Each is cut
// to ten characters and gets the case rule on its first two, so ABCDEFGHIJKL gives AbCDEFGHIJ. If
// the dash or "for" is absent, both names come back blank.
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
