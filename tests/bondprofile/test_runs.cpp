// Whole runs in-process: the host lines of a complete run, the files in
// their order, the reference-vector choices and the halt in the dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "output/coords.hpp"
#include "output/data_files.hpp"
#include "output/dplot.hpp"
#include "tests/report_builder.hpp"
#include "tests/test_platform.hpp"

using namespace bondprofile;

using namespace report;

namespace {

// The point rows of a data file, after its count line.
std::vector<std::pair<double, double>> data_rows(const std::string& text) {
    std::istringstream in(text);
    int count = 0;
    in >> count;
    std::vector<std::pair<double, double>> rows;
    for (double x, y; in >> x >> y;) rows.emplace_back(x, y);
    return rows;
}

RunResult run_with(const ScratchDir& dir, const std::string& report_text, const std::string& names,
                   bool reverse = false, int outcome = 1) {
    std::filesystem::current_path(dir.path());
    dir.write("qx_pro.out", report_text);
    test_platform.reset();
    test_platform.dialog_names = names;
    test_platform.dialog_reverse = reverse;
    test_platform.dialog_outcome = outcome;
    return run_main();
}

TEST(Run, CompleteRunSendsEveryLineAndWritesNineFiles) {
    ScratchDir dir;
    const RunResult r = run_with(dir, twisted_report(" Quantities are in atomic units\n"), "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(
        r.lines,
        (std::vector<std::string>{
            " Number of atoms in the model is 6", " Number of given points along bond path is 8",
            " Number of saved points along bond path is 8 (read errors = 0)",
            " Ellipticity profile data from QXPROP (atomic units)",
            " Profile is along the bondpath between atoms C(1) and C(2)",
            " Starting points of back and forward profiles are 1 and 5",
            " Ellipticity at the bcp is 0.333",
            " Reference vector is the principal axis of ellipticity at the bcp", "PROG_FINISH"}));
    EXPECT_TRUE(dir.exists(COORDS_FILE_NAME));
    for (const DataFile& file : DATA_FILES) EXPECT_TRUE(dir.exists(file.name)) << file.name;
    EXPECT_TRUE(dir.exists(GRAPH_FILE_NAME));

    // The order runs from the far end of the back profile through both
    // starting points (equal keys, kept in reading order for so few points)
    // to the far end of the forward one; the first of the order is left out
    // of the files. With the preset kept, phi at point 1 is zero and grows
    // with the twist: the axis at point k is turned by 0.1 k radians.
    const std::vector<int> order = {3, 2, 1, 5, 6, 7, 8};
    const std::vector<std::pair<double, double>> rows = data_rows(dir.read("dplot_phi.dat"));
    ASSERT_EQ(rows.size(), order.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const int n = order[k];
        EXPECT_NEAR(rows[k].second, n == 1 ? 0.0 : 0.1 * (n - 1) * 180 / std::numbers::pi, 1e-5)
            << "point " << n;
    }
    EXPECT_LT(rows.front().first, 0.0);  // the back profile first
    EXPECT_GT(rows.back().first, 0.0);
}

TEST(Run, ReferenceVectorKindsReachTheHost) {
    struct Case {
        const char* names;
        std::vector<std::string> lines;
    } cases[] = {
        {"c(1) c(2)", {" Reference vector is the defined interatomic vector"}},
        {"C(1) C(2) H(1) H(2) H(3) H(4)",
         {" Reference vector is the normal to the defined plane",
          " The number of atoms defining this plane is 6"}},
        {"C(1) X(9)", {}},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const RunResult r = run_with(dir, twisted_report(""), c.names);
        ASSERT_EQ(r.status, 0);
        ASSERT_GE(r.lines.size(), 8u);
        std::vector<std::string> middle(r.lines.begin() + 7, r.lines.end() - 1);
        EXPECT_EQ(middle, c.lines) << c.names;
    }
}

TEST(Run, PlaneNormalGivesPhiFromTheMolecularPlane) {
    // The molecular plane is yz: its normal is x. The axis at point 1 is y
    // (phi 90); at point n it is turned by 0.1 (n - 1) radians toward -x.
    ScratchDir dir;
    const RunResult r = run_with(dir, twisted_report(""), "C(1) C(2) H(1) H(2) H(3) H(4)");
    ASSERT_EQ(r.status, 0);
    const std::vector<int> order = {3, 2, 1, 5, 6, 7, 8};  // as in the complete run above
    const std::vector<std::pair<double, double>> rows = data_rows(dir.read("dplot_phi.dat"));
    ASSERT_EQ(rows.size(), order.size());
    for (std::size_t k = 0; k < rows.size(); ++k)
        EXPECT_NEAR(rows[k].second, 90 - 0.1 * (order[k] - 1) * 180 / std::numbers::pi, 1e-6)
            << "point " << order[k];
}

TEST(Run, ReverseChangesOnlyTheGraphFile) {
    ScratchDir plain, reversed;
    run_with(plain, twisted_report(""), "c(1) c(2)", false);
    run_with(reversed, twisted_report(""), "c(1) c(2)", true);
    for (const DataFile& file : DATA_FILES)
        EXPECT_EQ(plain.read(file.name), reversed.read(file.name));
    EXPECT_NE(plain.read("dplot_prof.grf"), reversed.read("dplot_prof.grf"));
}

TEST(Run, HaltInTheDialogKeepsTheCoordinatesFileOnly) {
    ScratchDir dir;
    const RunResult r =
        run_with(dir, twisted_report(" Quantities are in e/Ang\n"), "C(1) C(2)", false, 2);
    EXPECT_EQ(r.status, 1);
    ASSERT_GE(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[r.lines.size() - 2], " User halts program");
    EXPECT_EQ(r.lines.back(), "PROG_FINISH");
    EXPECT_TRUE(dir.exists("gaussian.coords"));
    for (const DataFile& file : DATA_FILES) EXPECT_FALSE(dir.exists(file.name));
    EXPECT_FALSE(dir.exists("dplot_prof.grf"));
}

TEST(Run, EveryPointDroppedStillEndsNormally) {
    ScratchDir dir;
    const std::string head =
        title("C(1)-C(2)") + summary(cp_row(1, 0, 0, 0)) + atom_row(1, "C(1)", 0, 0, -1.25);
    const std::string bad = point_line(0, 0, 0) + " Property : none\n" + block_end();
    const RunResult r = run_with(dir, head + bad + bad, "");
    EXPECT_EQ(r.status, 0);
    ASSERT_GE(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[2], " Number of saved points along bond path is 0 (read errors = 2)");
    EXPECT_EQ(dir.read("dplot_el.dat"), "0\n");
    EXPECT_EQ(r.lines.back(), "PROG_FINISH");
}

}  // namespace
