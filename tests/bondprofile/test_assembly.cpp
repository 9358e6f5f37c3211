// The per-point derivation and the assembly: starting points, signed
// distances, Hessian-derived values, the unit cases and summary lines.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "model/data.hpp"
#include "profile/assembly.hpp"
#include "tests/report_builder.hpp"
#include "tests/test_platform.hpp"

using namespace bondprofile;

using namespace report;

namespace {

// Feeds small reports through a complete run and checks the stored model, the host lines and the
// plot files it leaves; the Hessian step and the decimal formatter are also called directly. Each
// report starts from a common head, with the bcp at the origin and two atoms 1.25 away on either
// side along z, and adds the path points and units line that a test needs. The platform double is
// shared by all runs, so it has to be reset after the report is written and before the run starts.
const std::string kHead = title("C(1)-C(2)") + summary(cp_row(1, 0, 0, 0)) +
                          atom_row(1, "C(1)", 0, 0, -1.25) + atom_row(2, "C(2)", 0, 0, 1.25);

RunResult run_report(const std::string& text, ScratchDir& dir) {
    dir.write("qx_pro.out", text);
    // Lines kept from an earlier run would shift the fixed indexes, such as lines[5], that the
    // tests read.
    test_platform.reset();
    return run_main();
}

TEST(Assembly, StartingPointsAndSignedDistances) {
    ScratchDir dir;
    // 0.5 before the first start gets -1.5 (times a0 after normalisation);
    // exactly 1e-10 from the bcp is no starting point.
    ASSERT_EQ(
        DIST(std::array<double, 3>{1e-10, 0, 0}.data(), std::array<double, 3>{0, 0, 0}.data()),
        1e-10);
    const RunResult r =
        run_report(kHead + point(0, 0, 0.5, 0.3, -2, -1, 4) + point(0, 0, 0, 0.3, -2, -1, 4) +
                       point(1e-10, 0, 0, 0.3, -2, -1, 4) + point(0, 0, -0.25, 0.3, -2, -1, 4) +
                       point(0, 0, 0, 0.3, -2, -1, 4) + point(0, 0, 0.25, 0.3, -2, -1, 4),
                   dir);
    ASSERT_EQ(r.data.NPOINT, 6);
    // The report has no units line and is taken as atomic units, so lengths are multiplied by the
    // Bohr radius in Angstrom.
    const double a0 = 0.529177249;
    // The distance is rounded to float before it is scaled and again after. Exact equality needs
    // the same two roundings here.
    EXPECT_EQ(r.data.ptdist(1), static_cast<float>(static_cast<float>(0.5 * -3.0) * a0));
    EXPECT_EQ(r.data.ptdist(2), 0.0f);
    // -0.0 equals 0.0 in the comparison above, so only the sign bit tells the back start from the
    // forward one.
    EXPECT_TRUE(std::signbit(r.data.ptdist(2)));  // back profile: -0.0
    EXPECT_EQ(r.data.ptdist(3), static_cast<float>(static_cast<float>(-1e-10) * a0));
    EXPECT_EQ(r.data.ptdist(4), static_cast<float>(static_cast<float>(-0.25) * a0));
    EXPECT_FALSE(std::signbit(r.data.ptdist(5)));
    EXPECT_EQ(r.data.ptdist(6), static_cast<float>(static_cast<float>(0.25) * a0));
    ASSERT_GE(r.lines.size(), 6u);
    EXPECT_EQ(r.lines[5], " Starting points of back and forward profiles are 2 and 5");
}

TEST(Assembly, OneStartingPointLeavesTheSecondZero) {
    ScratchDir dir;
    const RunResult r =
        run_report(kHead + point(0, 0, 0, 0.3, -2, -1, 4) + point(0, 0, 0.1, 0.3, -2, -1, 4), dir);
    ASSERT_GE(r.lines.size(), 6u);
    EXPECT_EQ(r.lines[5], " Starting points of back and forward profiles are 1 and 0");
    // Without a second start no point joins the forward profile, so the distance is negative
    // although z is 0.1.
    EXPECT_LT(r.data.ptdist(2), 0.0f);
}

TEST(Assembly, HessianDerivedValues) {
    struct Case {
        double h[3][3];
        // The eigenvalues ascend, ellip is l1 / l2 - 1 and lapl is their sum: -2, -1 and 4 give
        // 1.0 and 1.0. A zero l2 gives an ellip of 0.
        double l1, l2, l3, ellip, lapl;
    } cases[] = {
        {{{-2, 0, 0}, {0, -1, 0}, {0, 0, 4}}, -2, -1, 4, 1.0, 1.0},
        {{{2, 0, 0}, {0, -1, 0}, {0, 0, 0}}, -1, 0, 2, 0.0, 1.0},  // zero middle: no division
        {{{4, 0, 0}, {0, -1.5, 0.5}, {9, 0.5, -1.5}}, -2, -1, 4, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        Data d;
        ASSERT_TRUE(d.allocate(1, 1));
        // The upper triangle is passed row by row, so the 9 below the diagonal in the third case
        // has no part in the result.
        const double upper[6] = {c.h[0][0], c.h[0][1], c.h[0][2], c.h[1][1], c.h[1][2], c.h[2][2]};
        hessian_step(d, upper, 1);
        EXPECT_NEAR(d.eigval(1, 1), c.l1, 1e-12);
        EXPECT_NEAR(d.eigval(2, 1), c.l2, 1e-12);
        EXPECT_NEAR(d.eigval(3, 1), c.l3, 1e-12);
        EXPECT_NEAR(d.ellip(1), c.ellip, 1e-12);
        EXPECT_NEAR(d.lapl(1), c.lapl, 1e-12);
        // EIGVEC(k,:,1) is an eigenvector of the symmetric matrix given by
        // the upper triangle.
        const double s[3][3] = {{c.h[0][0], c.h[0][1], c.h[0][2]},
                                {c.h[0][1], c.h[1][1], c.h[1][2]},
                                {c.h[0][2], c.h[1][2], c.h[2][2]}};
        for (int k = 1; k <= 3; ++k)
            for (int r = 0; r < 3; ++r) {
                double sv = 0;
                for (int col = 1; col <= 3; ++col) sv += s[r][col - 1] * d.eigvec(k, col, 1);
                // Testing the product s v = lambda v leaves the sign of the eigenvector free.
                EXPECT_NEAR(sv, d.eigval(k, 1) * d.eigvec(k, r + 1, 1), 1e-12);
            }
    }
}

// The value of a data file that holds one point.
double only_value(const std::string& file) {
    std::istringstream in(file);
    int count = 0;
    double distance = 0, value = 0;
    in >> count >> distance >> value;
    // An empty file leaves count at 0 and fails here. ASSERT_EQ would not compile in a function
    // that returns a value.
    EXPECT_EQ(count, 1);
    return value;
}

TEST(Assembly, UnitCases) {
    const std::string points = point(0, 0, 0, 1.0, -2, -1, 4) + point(0, 0, 1, 1.0, -2, -1, 4);
    struct Case {
        std::string units;
        std::string header;
        // Lengths are scaled by a0 in both atomic cases, but rho and the eigenvalues only when the
        // units line is absent: rho is divided by a0 cubed, 0.14818, and a second derivative by a0
        // to the fifth, 0.041496.
        double length_factor, rho, eigval1;
        bool coords;
    } cases[] = {
        {" Quantities are in e/Ang\n", " Ellipticity profile data from QXPROP (Angstrom units)",
         1.0, 1.0, -2.0, true},
        {" Quantities are in atomic units\n",
         " Ellipticity profile data from QXPROP (atomic units)", 0.529177249, 1.0, -2.0, true},
        {"", " Ellipticity profile data from EXTREME (atomic units)", 0.529177249,
         1 / 0.14818474347690475, -2 / 0.04149596045712854, false},
    };
    for (const Case& c : cases) {
        // A directory per case is needed, or gaussian.coords from the first two would be found in
        // the third.
        ScratchDir dir;
        const RunResult r = run_report(kHead + points + c.units, dir);
        ASSERT_GE(r.lines.size(), 5u);
        EXPECT_EQ(r.lines[3], c.header);
        EXPECT_EQ(dir.exists("gaussian.coords"), c.coords);
        EXPECT_EQ(r.data.atxyz(3, 2), 1.25 * c.length_factor);
        EXPECT_EQ(r.data.ptxyz(3, 2), 1.0 * c.length_factor);
        // The second point lies farther back and comes first in the order, so
        // the files hold the bcp point alone, its values written exactly.
        EXPECT_EQ(only_value(dir.read("dplot_rho.dat")), c.rho);
        EXPECT_EQ(only_value(dir.read("dplot_l1.dat")), c.eigval1);
        EXPECT_EQ(only_value(dir.read("dplot_el.dat")), 1.0);  // a ratio: never rescaled
        // This holds in all three cases only if the Laplacian is scaled by the same factor as the
        // eigenvalues.
        EXPECT_NEAR(only_value(dir.read("dplot_lap.dat")),
                    only_value(dir.read("dplot_l1.dat")) + only_value(dir.read("dplot_l2.dat")) +
                        only_value(dir.read("dplot_l3.dat")),
                    1e-12);
    }
}

TEST(Assembly, SummaryLines) {
    ScratchDir dir;
    const RunResult r = run_report(
        kHead + point(0, 0, 0, 0.3, -2.5, -2, 4) + point(0, 0, 0.1, 0.3, -2, -1, 4), dir);
    ASSERT_GE(r.lines.size(), 7u);
    EXPECT_EQ(r.lines[4], " Profile is along the bondpath between atoms C(1) and C(2)");
    // The value comes from the point at the bcp, -2.5 / -2 - 1 = 0.25; the second point would give
    // 1.000.
    EXPECT_EQ(r.lines[6], " Ellipticity at the bcp is 0.250");

    // No title: two empty names.
    const RunResult untitled =
        run_report(kHead.substr(title("C(1)-C(2)").size()) + point(0, 0, 0, 0.3, -2, -1, 4) +
                       point(0, 0, 0.1, 0.3, -2, -1, 4),
                   dir);
    ASSERT_GE(untitled.lines.size(), 5u);
    EXPECT_EQ(untitled.lines[4], " Profile is along the bondpath between atoms  and");
}

// 0.0625 is exact in binary and so a true tie, which goes to the even digit. A small negative
// value keeps its sign, and one too wide for the field becomes 20 asterisks.
TEST(Assembly, ThreeDecimals) {
    const std::pair<double, std::string> cases[] = {
        {0.25, "0.250"},
        {1.0, "1.000"},
        {-0.0004, "-0.000"},
        {123456.7894, "123456.789"},
        {1e30, std::string(20, '*')},
        {0.0625, "0.062"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(three_decimals(value), text) << value;
}

}  // namespace
