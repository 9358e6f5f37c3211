// The box grids of bondpath --nci and --cube, read back from their cube files by a parser of
// the test's own: the NCI spikes of every weak bond and ring point that the molecular graph
// finds (an independent route: Newton searches, not the grid), the values at sample points
// against the single-point engine, the box about the nuclei, the empty corners holding no
// point with data, and the folder rules and usage errors.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "bondpath/cli/program.hpp"
#include "bondpath/grids/box_grid.hpp"
#include "bondpath/topology/graph.hpp"
#include "bondpath/topology/newton.hpp"
#include "tests/scratch_dir.hpp"
#include "tests/wavefunction/example_files.hpp"
#include "wavefunction/density/density.hpp"

namespace {

namespace fs = std::filesystem;

struct GridCube {
    std::string title, comment;
    wfn::Vec3 origin{};
    std::size_t n[3] = {};
    wfn::Mat3 axes{};
    std::vector<int> z;
    std::vector<wfn::Vec3> atoms;
    std::vector<double> values;
    std::vector<std::size_t> line_lengths;  // values on each value line
    wfn::Vec3 point(std::size_t i, std::size_t j, std::size_t k) const {
        wfn::Vec3 p = origin;
        for (int d = 0; d < 3; ++d)
            p[d] += static_cast<double>(i) * axes[0][d] + static_cast<double>(j) * axes[1][d] +
                    static_cast<double>(k) * axes[2][d];
        return p;
    }
    double at(std::size_t i, std::size_t j, std::size_t k) const {
        return values[(i * n[1] + j) * n[2] + k];
    }
};

GridCube read_grid_cube(const fs::path& path) {
    std::ifstream in(path);
    GridCube c;
    EXPECT_TRUE(std::getline(in, c.title) && std::getline(in, c.comment)) << path;
    std::string line;
    std::getline(in, line);
    long atoms = 0;
    std::istringstream(line) >> atoms >> c.origin[0] >> c.origin[1] >> c.origin[2];
    for (int d = 0; d < 3; ++d) {
        std::getline(in, line);
        long count = 0;
        std::istringstream(line) >> count >> c.axes[d][0] >> c.axes[d][1] >> c.axes[d][2];
        EXPECT_GT(count, 0) << "a negative count is Angstrom; ours are bohr";
        c.n[d] = static_cast<std::size_t>(count);
    }
    for (long a = 0; a < atoms; ++a) {
        std::getline(in, line);
        int z = 0;
        double charge = 0;
        wfn::Vec3 x{};
        std::istringstream(line) >> z >> charge >> x[0] >> x[1] >> x[2];
        c.z.push_back(z);
        c.atoms.push_back(x);
    }
    while (std::getline(in, line)) {
        std::istringstream values(line);
        double v = 0;
        std::size_t count = 0;
        while (values >> v) {
            c.values.push_back(v);
            ++count;
        }
        c.line_lengths.push_back(count);
    }
    return c;
}

int run_grid_command(const std::vector<std::string>& args, std::string* out_text = nullptr) {
    std::ostringstream out, err;
    const int status = bondpath::run_bondpath(args, out, err);
    if (out_text) *out_text = out.str() + err.str();
    return status;
}

double second_curvature(const wfn::DensityPoint& p) {
    return bondpath::symmetric_eigen(p.hessian).values[1];
}

// Every bond and ring point of the graph with rho < 0.05 is a spike: at the grid points within
// 0.15 bohr of it, s falls below 0.3, and there sign(lambda2) rho is -rho_cp at a bond point
// (lambda2 < 0) and +rho_cp at a ring point. The water dimer's hydrogen bond is at -0.022.
TEST(NciGrid, EveryWeakBondAndRingPointIsASpikeAtItsSignedDensity) {
    struct Case {
        const char* file;
        std::size_t weak_bonds, weak_rings;
    };
    for (const Case& c : {Case{"water-dimer.wfn", 1, 0}, Case{"benzene.wfn", 0, 1}}) {
        SCOPED_TRACE(c.file);
        ScratchDir scratch;
        ASSERT_EQ(run_grid_command({testdata::example_path(c.file), "--nci", "--output-dir", "n"}),
                  0);
        const GridCube s = read_grid_cube("n/nci-s.cube"),
                       sign_rho = read_grid_cube("n/nci-sign-rho.cube");
        ASSERT_EQ(s.values.size(), s.n[0] * s.n[1] * s.n[2]);
        ASSERT_EQ(sign_rho.values.size(), s.values.size());

        const wfn::Wavefunction w = testdata::example(c.file);
        const wfn::OrbitalDensity field(w);
        const bondpath::MolecularGraph g =
            bondpath::find_molecular_graph(field, bondpath::molecule_of(w), {});
        std::vector<std::pair<bondpath::CriticalPoint, double>> weak;  // point, expected sign
        for (const bondpath::Bond& b : g.bonds)
            if (b.bcp.property.rho < 0.05) weak.push_back({b.bcp, -1.0});
        const std::size_t bonds = weak.size();
        for (const bondpath::CriticalPoint& r : g.rings)
            if (r.property.rho < 0.05) weak.push_back({r, 1.0});
        EXPECT_EQ(bonds, c.weak_bonds);
        EXPECT_EQ(weak.size() - bonds, c.weak_rings);

        for (const auto& [cp, sign] : weak) {
            double least = 1e9, there = 0;
            for (std::size_t i = 0; i < s.n[0]; ++i)
                for (std::size_t j = 0; j < s.n[1]; ++j)
                    for (std::size_t k = 0; k < s.n[2]; ++k)
                        if (wfn::distance(s.point(i, j, k), cp.position) < 0.15 &&
                            s.at(i, j, k) < least) {
                            least = s.at(i, j, k);
                            there = sign_rho.at(i, j, k);
                        }
            EXPECT_LT(least, 0.3) << "rho_cp " << cp.property.rho;
            EXPECT_NEAR(there, sign * cp.property.rho, 0.05 * cp.property.rho);
        }
        // The same spikes in the scatter plot's points.
        std::ifstream dat("n/nci.dat");
        std::string line;
        std::vector<std::pair<double, double>> points;
        while (std::getline(dat, line))
            if (line[0] != '#') {
                double x = 0, y = 0;
                std::istringstream(line) >> x >> y;
                EXPECT_LE(std::abs(x), 0.05);
                EXPECT_LE(y, 2.0);
                points.push_back({x, y});
            }
        for (const auto& [cp, sign] : weak) {
            double least = 1e9;
            for (const auto& [x, y] : points)
                if (std::abs(x - sign * cp.property.rho) < 0.002) least = std::min(least, y);
            EXPECT_LT(least, 0.3);
        }
        if (std::string(c.file) == "water-dimer.wfn") {
            EXPECT_NEAR(weak.front().first.property.rho, 0.022, 0.0005);
        }
    }
}

// Each cube holds its quantity at its points: the header's box about the nuclei (2 bohr
// beyond them, the spacing asked for), the atoms as the file has them, six values to a line,
// and at sample points the single-point engine's values, by the no-data rules for s and
// sign(lambda2) rho.
TEST(CubeFiles, HoldTheBoxAndTheValuesOfTheSinglePointEngine) {
    ScratchDir scratch;
    const std::string file = testdata::example_path("water-dimer.wfn");
    ASSERT_EQ(run_grid_command({file, "--nci", "--cube", "rho,laplacian,G,V,H", "--spacing", "0.25",
                                "--output-dir", "c"}),
              0);
    const wfn::Wavefunction w = testdata::example("water-dimer.wfn");
    const bondpath::Molecule mol = bondpath::molecule_of(w);
    const wfn::OrbitalDensity field(w);
    const char* names[] = {"rho", "laplacian", "G", "V", "H", "nci-s", "nci-sign-rho"};
    std::vector<GridCube> cubes;
    for (const char* name : names)
        cubes.push_back(read_grid_cube(fs::path("c") / (std::string(name) + ".cube")));
    for (std::size_t q = 0; q < cubes.size(); ++q) {
        SCOPED_TRACE(names[q]);
        const GridCube& c = cubes[q];
        ASSERT_EQ(c.values.size(), c.n[0] * c.n[1] * c.n[2]);
        for (int d = 0; d < 3; ++d)
            for (int e = 0; e < 3; ++e) EXPECT_EQ(c.axes[d][e], d == e ? 0.25 : 0.0);
        // Six to a line, and each run of z starting a line of its own.
        const std::size_t per_row = (c.n[2] + 5) / 6;
        ASSERT_EQ(c.line_lengths.size(), c.n[0] * c.n[1] * per_row);
        for (std::size_t l = 0; l < c.line_lengths.size(); ++l)
            EXPECT_EQ(c.line_lengths[l],
                      l % per_row + 1 < per_row ? 6 : c.n[2] - 6 * (per_row - 1));
        ASSERT_EQ(c.atoms.size(), mol.atoms.size());
        for (std::size_t a = 0; a < mol.atoms.size(); ++a) {
            EXPECT_EQ(c.z[a], mol.atoms[a].atomic_number);
            for (int d = 0; d < 3; ++d) {
                EXPECT_NEAR(c.atoms[a][d], mol.atoms[a].position[d], 1e-6);
                // The box: every nucleus 2 bohr (and at most a spacing more) from each face.
                const double low = mol.atoms[a].position[d] - c.origin[d];
                const double high =
                    c.origin[d] + 0.25 * double(c.n[d] - 1) - mol.atoms[a].position[d];
                EXPECT_GE(std::min(low, high), 2.0 - 1e-6);
            }
        }
        for (int d = 0; d < 3; ++d) {
            double low = 1e9, high = -1e9;
            for (const bondpath::Atom& a : mol.atoms) {
                low = std::min(low, a.position[d]);
                high = std::max(high, a.position[d]);
            }
            EXPECT_NEAR(c.origin[d], low - 2.0, 0.125 + 1e-6);
            EXPECT_LT(0.25 * double(c.n[d] - 1), high - low + 4.0 + 0.25);
        }
    }
    // Sample points, spread over the box by a fixed stride, recomputed one by one.
    const GridCube& box = cubes[0];
    std::size_t checked_data = 0, checked_none = 0;
    for (std::size_t p = 7; p < box.values.size(); p += 97) {
        const std::size_t i = p / (box.n[1] * box.n[2]), j = p / box.n[2] % box.n[1],
                          k = p % box.n[2];
        const wfn::DensityPoint e = field.evaluate_with_kinetic(box.point(i, j, k));
        const double lap = e.hessian[0][0] + e.hessian[1][1] + e.hessian[2][2];
        const double v = 0.25 * lap - 2.0 * e.kinetic;
        const double expected[] = {e.rho, lap, e.kinetic, v, e.kinetic + v};
        for (std::size_t q = 0; q < 5; ++q)
            EXPECT_NEAR(cubes[q].values[p], expected[q], 2e-5 * std::abs(expected[q]) + 1e-12)
                << names[q] << " at " << i << " " << j << " " << k;
        const double s = cubes[5].values[p], signed_rho = cubes[6].values[p];
        if (e.rho < bondpath::no_data_rho) {
            EXPECT_EQ(s, 100.0);
            EXPECT_EQ(signed_rho, 0.0);
            ++checked_none;
            continue;
        }
        const double lambda2 = second_curvature(e);
        EXPECT_NEAR(signed_rho, lambda2 < 0 ? -e.rho : e.rho, 2e-5 * e.rho);
        if (e.rho > 0.05) {
            EXPECT_EQ(s, 100.0);
        } else {
            const double g =
                std::sqrt(e.gradient[0] * e.gradient[0] + e.gradient[1] * e.gradient[1] +
                          e.gradient[2] * e.gradient[2]);
            const double closed_form =
                g / (2.0 * std::cbrt(3.0 * std::numbers::pi * std::numbers::pi) *
                     std::pow(e.rho, 4.0 / 3.0));
            EXPECT_NEAR(s, closed_form, 2e-5 * closed_form);
        }
        ++checked_data;
    }
    EXPECT_GT(checked_data, 100u);
    EXPECT_GT(checked_none, 10u);
}

// The bricks left out in the empty corners hold no point with data: every "no data" point
// has rho below the cut, every other point has rho above it, and some bricks were left out.
TEST(NciGrid, TheEmptyCornersHoldNoPointWithData) {
    const wfn::Wavefunction w = testdata::example("water-dimer.wfn");
    const bondpath::Molecule mol = bondpath::molecule_of(w);
    const wfn::OrbitalDensity field(w);
    const bondpath::BoxGrid grid = bondpath::box_around(mol, 0.2, 4.0);
    const bondpath::BoxValues values = bondpath::evaluate_box(
        field, grid, {bondpath::GridQuantity::s, bondpath::GridQuantity::sign_lambda2_rho}, {});
    EXPECT_GT(values.skipped_bricks, values.bricks / 5);
    EXPECT_LT(values.evaluated, grid.points());
    const std::vector<float>& s = values.of(bondpath::GridQuantity::s);
    const std::vector<float>& sign_rho = values.of(bondpath::GridQuantity::sign_lambda2_rho);
    std::size_t none = 0;
    for (std::size_t p = 0; p < grid.points(); p += 7) {
        const std::size_t i = p / (grid.n[1] * grid.n[2]), j = p / grid.n[2] % grid.n[1],
                          k = p % grid.n[2];
        const double rho = field.evaluate(grid.point(i, j, k)).rho;
        if (sign_rho[p] == 0.0f) {
            EXPECT_EQ(s[p], 100.0f);
            EXPECT_LT(rho, bondpath::no_data_rho);
            ++none;
        } else {
            EXPECT_GE(rho, bondpath::no_data_rho);
        }
    }
    EXPECT_GT(none, 1000u);
}

// What the commands refuse, with the status and what they leave.
TEST(GridCommands, UsageErrorsAndTheFolderRules) {
    ScratchDir scratch;
    const std::string file = testdata::example_path("water-dimer.wfn");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{file, "--nci", "O1", "H2"}, 2, "take no atoms"},
        {{file, "--nci", "--all"}, 2, "do not go with --all"},
        {{file, "--cube", "rho", "--output", "x"}, 2, "--output-dir only"},
        {{file, "O1", "H2", "--spacing", "0.2"}, 2, "--spacing goes with"},
        {{file, "--cube", "density"}, 2, "density"},
        {{file, "--nci", "--spacing", "0.001"}, 2, "--spacing"},
        {{file, "--nci", "--spacing", "0.01"}, 1, "take a spacing of"},
    };
    for (const Case& c : cases) {
        std::string said;
        EXPECT_EQ(run_grid_command(c.args, &said), c.status) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
    EXPECT_FALSE(fs::exists("nci"));
    // A folder of its own: anything else there refuses the run and stays; an earlier run's
    // files are replaced, and a cube no longer asked for goes with them.
    fs::create_directory("mine");
    std::ofstream("mine/notes.txt") << "keep";
    std::string said;
    EXPECT_EQ(run_grid_command({file, "--cube", "rho", "--output-dir", "mine"}, &said), 1);
    EXPECT_NE(said.find("notes.txt"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists("mine/rho.cube"));
    ASSERT_EQ(
        run_grid_command({file, "--cube", "rho,H", "--spacing", "0.3", "--output-dir", "run"}), 0);
    ASSERT_EQ(run_grid_command({file, "--cube", "G", "--spacing", "0.3", "--output-dir", "run"}),
              0);
    EXPECT_TRUE(fs::exists("run/G.cube"));
    EXPECT_FALSE(fs::exists("run/rho.cube"));
    EXPECT_FALSE(fs::exists("run/H.cube"));
    EXPECT_FALSE(fs::exists("run/.bondpath-all.part"));
}

}  // namespace

namespace {

std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bricks go to the threads in no fixed order; every file is the same whatever their number.
TEST(GridCommands, TheFilesAreTheSameOnOneThreadAndOnSeveral) {
    ScratchDir scratch;
    const std::string file = testdata::example_path("water-dimer.wfn");
    for (const char* threads : {"1", "5"})
        ASSERT_EQ(
            run_grid_command({file, "--nci", "--cube", "rho,G", "--spacing", "0.2", "--threads",
                              threads, "--output-dir", std::string("t") + threads}),
            0);
    for (const char* name :
         {"nci-s.cube", "nci-sign-rho.cube", "nci.dat", "nci.html", "rho.cube", "G.cube"}) {
        const std::string one = file_bytes(fs::path("t1") / name);
        EXPECT_GT(one.size(), 1000u) << name;
        EXPECT_TRUE(one == file_bytes(fs::path("t5") / name)) << name;
    }
}

}  // namespace
