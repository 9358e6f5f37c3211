// The kinetic energy density G and the energy densities V and H against independent facts: the
// kinetic energy T that NWChem printed (E and -V/T in the .wfn footer) against G integrated
// over all space, G against a sum over primitives written out here, the model core's G
// against the same shells given as orbitals, closed forms for densities without orbitals,
// the virial relation against a finite-difference Laplacian, and the classes that chemistry
// knows for covalent and hydrogen bonds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bondpath/report/energy.hpp"
#include "bondpath/topology/critical_point.hpp"
#include "tests/scratch_dir.hpp"
#include "tests/wavefunction/becke_quadrature.hpp"
#include "tests/wavefunction/example_files.hpp"
#include "tests/wavefunction/primitive_sums.hpp"
#include "wavefunction/density/core_density.hpp"
#include "wavefunction/density/density.hpp"
#include "wavefunction/formats/read.hpp"

namespace {

using wfn::Vec3;
using wfn::operator+;
using wfn::operator-;

std::string same_calculation(const std::string& file) {
    return std::string(SAME_CALCULATION_DIR) + "/" + file;
}

// T = E / (1 - (-V/T)) from the footer line "RHF ENERGY = E VIRIAL(-V/T) = r": with
// E = T + V and V = -r T, E = (1 - r) T.
double footer_kinetic_energy(const std::string& path) {
    std::istringstream in(testdata::file_text(path));
    double kinetic = 0.0;
    for (std::string line; std::getline(in, line);) {
        const std::size_t e = line.find("ENERGY =");
        const std::size_t v = line.find("VIRIAL(-V/T)");
        if (e == std::string::npos || v == std::string::npos) continue;
        const double energy = std::stod(line.substr(e + 8));
        const double ratio = std::stod(line.substr(line.find('=', v) + 1));
        kinetic = energy / (1.0 - ratio);
    }
    EXPECT_GT(kinetic, 0.0) << "no energy and virial ratio in " << path;
    return kinetic;
}

TEST(KineticEnergyDensity, IntegratesToTheKineticEnergyOfTheWfnFooter) {
    for (const std::string& path :
         {same_calculation("water-631gs-cart.nwchem.wfn"),
          same_calculation("hf-ccpvqz-cart.nwchem.wfn"),
          same_calculation("nh2-uhf-ccpvtz-cart.nwchem.wfn"), testdata::example_path("ethene.wfn"),
          testdata::example_path("formaldehyde.wfn"), testdata::example_path("water-dimer.wfn")}) {
        SCOPED_TRACE(path);
        const wfn::Wavefunction w = wfn::read_wavefunction_file(path);
        const wfn::OrbitalDensity field(w);
        double t = 0.0, electrons = 0.0;  // integrals of G and rho
        testdata::becke_grid(w.nuclei, 50, 18, [&](const Vec3& x, double weight) {
            const wfn::DensityPoint p = field.evaluate_with_kinetic(x);
            t += weight * p.kinetic;
            electrons += weight * p.rho;
        });
        // The grid is good to about 1e-6 of T here: the electron count shows it.
        EXPECT_NEAR(electrons, std::round(electrons), 1e-4);
        const double want = footer_kinetic_energy(path);
        EXPECT_NEAR(t, want, 1e-4 * want);
    }
}

// G = 1/2 sum_i n_i |grad phi_i|^2 with every primitive's gradient written out term by term,
// d/dx [x^l y^m z^n exp(-a r^2)] = (l x^(l-1) - 2a x^(l+1)) y^m z^n exp(-a r^2), and no
// screening, grouping, shared exponentials or density matrix (primitive_sums.hpp).
double kinetic_by_primitives(const wfn::Wavefunction& w, const Vec3& r) {
    return testdata::by_primitives(w, testdata::expand(w), r).kinetic;
}

// G at the bcp of the first two atoms (where `bond`; none for an atom alone) and at points
// beside the first nucleus, against the sum over primitives.
void expect_kinetic_by_primitives(const std::string& path, bool bond) {
    SCOPED_TRACE(path);
    const wfn::Wavefunction w = wfn::read_wavefunction_file(path);
    ASSERT_TRUE(w.edf_primitives.empty());
    const wfn::OrbitalDensity field(w);
    std::vector<Vec3> points;
    const Vec3& a = w.nuclei[0].position;
    for (const Vec3& d : {Vec3{0.3, 0.1, -0.2}, Vec3{-0.4, 0.9, 0.5}, Vec3{1.1, -1.3, 0.8}})
        points.push_back(a + d);
    if (bond) {
        const bondpath::CriticalPoint bcp =
            bondpath::find_bond_critical_point(field, bondpath::molecule_of(w), 0, 1);
        const double want = kinetic_by_primitives(w, bcp.position);
        EXPECT_NEAR(bcp.property.kinetic, want, 1e-8 * want);
        points.push_back(bcp.position);
    }
    for (const Vec3& x : points) {
        const wfn::DensityPoint with = field.evaluate_with_kinetic(x);
        const double want = kinetic_by_primitives(w, x);
        EXPECT_NEAR(with.kinetic, want, 1e-8 * want);
        // G comes on top: the density and its derivatives stay the same, bit for bit.
        const wfn::DensityPoint without = field.evaluate(x);
        EXPECT_EQ(with.rho, without.rho);
        EXPECT_EQ(with.hessian, without.hessian);
        EXPECT_TRUE(std::isnan(without.kinetic));
    }
}

// Every reader and density kind: restricted and unrestricted, Cartesian and spherical bases,
// natural orbitals of correlated densities (the other programs' files below add more).
TEST(KineticEnergyDensity, EqualsASumOverPrimitivesForEveryKindOfFile) {
    for (const auto& [path, bond] : {std::pair{testdata::example_path("ethene.wfn"), true},
                                     {testdata::example_path("formaldehyde.molden"), true},
                                     {same_calculation("nh2-uhf-ccpvtz-cart.nwchem.wfn"), true},
                                     {same_calculation("water-631gs-cart.psi4.fchk"), true},
                                     {same_calculation("ch2-uhf-ccpvtz-pure.psi4.fchk"), true},
                                     {same_calculation("water-ccpvtz-pure.psi4.molden"), true}})
        expect_kinetic_by_primitives(path, bond);
}

// The other programs' files (skipped where one is absent): MP2 and CISD natural orbitals, a
// .wfx, h functions.
TEST(KineticEnergyDensity, EqualsASumOverPrimitivesForOtherProgramsFiles) {
    const std::pair<const char*, bool> files[] = {{"nitrogen-mp2.fchk", false},
                                                  {"lih_cation_cisd.wfn", true},
                                                  {"lih_cation_uhf.wfx", true},
                                                  {"psi4_cuh_cc_pvqz_pure.molden", false}};
    for (const auto& [file, bond] : files)
        if (!std::filesystem::exists(testdata::other_program_file(file)))
            GTEST_SKIP() << "no " << testdata::other_program_file(file);
    for (const auto& [file, bond] : files)
        expect_kinetic_by_primitives(testdata::other_program_file(file), bond);
}

// The published STO-6G expansion of a 1s Slater function of exponent 1 (Hehre, Stewart and
// Pople, J. Chem. Phys. 51 (1969) 2657): exponents and coefficients of normalised Gaussians.
constexpr double sto6g_alpha[6] = {23.10303149,  4.235915534,  1.185056519,
                                   0.4070988982, 0.1580884151, 0.06510953954};
constexpr double sto6g_d[6] = {0.009163596281, 0.04936149294, 0.1685383049,
                               0.3705627997,   0.4164915298,  0.1303340841};

// A shell of n electrons in one STO-6G 1s function of exponent zeta about nucleus `centre`,
// as an orbital: rho = n phi^2 / <phi|phi>. The model's basis is `primitives`, one function
// each.
void add_shell_orbital(wfn::Wavefunction& w, std::vector<wfn::Primitive>& primitives, int centre,
                       double n, double zeta) {
    const std::size_t first = primitives.size();
    std::vector<double> c;
    double overlap = 0.0;
    for (int i = 0; i < 6; ++i) {
        const double a = sto6g_alpha[i] * zeta * zeta;
        primitives.push_back({centre, {0, 0, 0}, a});
        c.push_back(sto6g_d[i] * std::pow(2.0 * a / std::numbers::pi, 0.75));
        for (int j = 0; j < 6; ++j) {
            const double b = sto6g_alpha[j] * zeta * zeta;
            overlap += sto6g_d[i] * sto6g_d[j] * std::pow(2.0 * std::sqrt(a * b) / (a + b), 1.5);
        }
    }
    w.basis = wfn::primitive_basis(primitives);
    for (wfn::Orbital& o : w.orbitals) o.coefficients.resize(primitives.size(), 0.0);
    wfn::Orbital shell{n / overlap, std::vector<double>(primitives.size(), 0.0)};
    for (int i = 0; i < 6; ++i) shell.coefficients[first + static_cast<std::size_t>(i)] = c[i];
    w.orbitals.push_back(shell);
}

// A density without orbitals is one orbital's density per shell, and G is that orbital's: so
// the same density given as orbitals must give the same G. With the density's total in place
// of each shell's, G would come out too low wherever two shells overlap.
TEST(KineticEnergyDensity, ShellsWithoutOrbitalsCountAsOneOrbitalEach) {
    // A silicon atom with a 10-electron effective core potential and one valence p orbital.
    // Slater's rules for the model core: 1s^2, zeta = 14 - 0.30 = 13.7; (2s2p)^8, zeta =
    // (14 - 7 x 0.35 - 2 x 0.85) / 2 = 4.925, as a 1s function of the same mean radius,
    // 3 zeta / (2 n + 1) = 2.955.
    wfn::Wavefunction ecp;
    ecp.nuclei = {{"Si", 14, 4.0, {0.2, -0.1, 0.3}}, {"H", 1, 1.0, {2.9, 0.4, -0.2}}};
    std::vector<wfn::Primitive> primitives = {{0, {1, 0, 0}, 0.35}, {1, {0, 0, 0}, 0.6}};
    ecp.basis = wfn::primitive_basis(primitives);
    ecp.orbitals = {{2.0, {0.8, 0.5}}};
    wfn::Wavefunction as_orbitals = ecp;
    wfn::add_core_densities(ecp);
    ASSERT_EQ(ecp.cores_added, "Si1 (10 electrons)");
    add_shell_orbital(as_orbitals, primitives, 0, 2.0, 13.7);
    add_shell_orbital(as_orbitals, primitives, 0, 8.0, 2.955);

    // A file's extra density: one Gaussian per centre, d exp(-a r^2) = d (exp(-a r^2 / 2))^2.
    wfn::Wavefunction edf;
    edf.nuclei = {{"C", 6, 6.0, {0.0, 0.0, 0.0}}, {"O", 8, 8.0, {0.0, 0.3, 2.2}}};
    edf.basis = wfn::primitive_basis({{0, {0, 0, 1}, 0.9}});
    edf.orbitals = {{2.0, {0.7}}};
    edf.edf_primitives = {{0, {0, 0, 0}, 3.0}, {1, {0, 0, 0}, 0.8}};
    edf.edf_coefficients = {1.5, 0.4};
    wfn::Wavefunction edf_orbitals = edf;
    edf_orbitals.edf_primitives.clear();
    edf_orbitals.edf_coefficients.clear();
    edf_orbitals.basis =
        wfn::primitive_basis({{0, {0, 0, 1}, 0.9}, {0, {0, 0, 0}, 1.5}, {1, {0, 0, 0}, 0.4}});
    edf_orbitals.orbitals[0].coefficients.resize(3, 0.0);
    edf_orbitals.orbitals.push_back({1.5, {0.0, 1.0, 0.0}});
    edf_orbitals.orbitals.push_back({0.4, {0.0, 0.0, 1.0}});

    struct Case {
        const char* what;
        const wfn::Wavefunction &without, &with;
    } cases[] = {{"model core", ecp, as_orbitals}, {"extra density of a file", edf, edf_orbitals}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wfn::OrbitalDensity field(c.without), reference(c.with);
        const Vec3& a = c.without.nuclei[0].position;
        for (const Vec3& d : {Vec3{0.01, 0.02, -0.01}, Vec3{0.1, -0.05, 0.08}, Vec3{0.3, 0.2, 0.4},
                              Vec3{-0.9, 0.5, 0.3}, Vec3{1.4, 0.2, -0.6}}) {
            const wfn::DensityPoint p = field.evaluate_with_kinetic(a + d);
            const wfn::DensityPoint q = reference.evaluate_with_kinetic(a + d);
            EXPECT_NEAR(p.rho, q.rho, 1e-12 * q.rho);  // the two forms hold one density
            EXPECT_NEAR(p.kinetic, q.kinetic, 1e-10 * q.kinetic) << wfn::norm(d);
        }
    }
}

using testdata::fields_of;
using testdata::lines_of;
using testdata::number;

// The comma-separated numbers of a line.
std::vector<double> numbers_of(const std::string& line) {
    std::vector<double> out;
    for (const std::string& f : fields_of(line)) out.push_back(number(f));
    return out;
}

// A file in the scratch folder.
std::string scratch_file(const ScratchDir& dir, const std::string& name) {
    return (dir.path() / name).string();
}

constexpr double bohr = 0.529177249;  // Angstrom

// The Laplacian of the density by central differences of the density alone (no derivative
// of the engine), Richardson-extrapolated from steps h and 2h: error of order h^4.
double laplacian_by_differences(const wfn::OrbitalDensity& field, const Vec3& x) {
    const double centre = field.evaluate(x).rho;
    const auto second = [&](double h) {
        double sum = 0.0;
        for (int k = 0; k < 3; ++k) {
            Vec3 up = x, down = x;
            up[k] += h;
            down[k] -= h;
            sum += field.evaluate(up).rho - 2.0 * centre + field.evaluate(down).rho;
        }
        return sum / (h * h);
    };
    const double h = 1e-3;
    return (4.0 * second(h) - second(2.0 * h)) / 3.0;
}

// energy.csv of the two-atom call: one row per point of the report, in the report's order,
// at the report's coordinates, with the signed distance of profile.csv; and at every row the
// local virial theorem, 2G + V = Laplacian / 4, against a Laplacian by differences.
TEST(EnergyTable, OneRowPerReportPointWhereTheVirialRelationHolds) {
    const ScratchDir dir;
    struct Case {
        const char* file;
        const char* a;
        const char* b;
    } cases[] = {{"ethene.wfn", "C1", "C2"}, {"water-dimer.wfn", "H2", "O4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = testdata::example_path(c.file);
        const testdata::Outcome r =
            testdata::run_bondpath({path, c.a, c.b, "--output", scratch_file(dir, "qx_pro.out"),
                                    "--energy", scratch_file(dir, "energy.csv")});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(" points in " + scratch_file(dir, "qx_pro.out") + " and " +
                             scratch_file(dir, "energy.csv")),
                  std::string::npos)
            << r.out;
        const std::vector<std::string> rows =
            lines_of(testdata::file_text(scratch_file(dir, "energy.csv")));
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows[0],
                  "distance_angstrom,x,y,z,rho,laplacian,g_kinetic,v_potential,h_energy,"
                  "abs_v_over_g");
        // The report's points, "The point is  x y z" (bohr), and its bcp.
        std::vector<Vec3> points;
        for (const std::string& line :
             lines_of(testdata::file_text(scratch_file(dir, "qx_pro.out"))))
            if (line.rfind("The point is", 0) == 0) {
                std::istringstream in(line.substr(12));
                Vec3 x{};
                in >> x[0] >> x[1] >> x[2];
                points.push_back(x);
            }
        ASSERT_EQ(rows.size(), points.size() + 1);
        const Vec3 bcp = points[0];
        const wfn::Wavefunction w = wfn::read_wavefunction_file(path);
        const wfn::OrbitalDensity field(w);
        bool forward = false;
        for (std::size_t k = 1; k < rows.size(); ++k) {
            SCOPED_TRACE(rows[k]);
            const std::vector<double> f = numbers_of(rows[k]);
            ASSERT_EQ(f.size(), 10u);
            const Vec3 x{f[1] / bohr, f[2] / bohr, f[3] / bohr};
            if (k > 1 && wfn::distance(points[k - 1], bcp) == 0.0) forward = true;
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], points[k - 1][i], 5e-7);
            const double d = wfn::distance(x, bcp) * bohr;
            EXPECT_NEAR(f[0], forward ? d : -d, 1e-6);
            const double rho = f[4], laplacian = f[5], g = f[6], v = f[7], h = f[8];
            EXPECT_NEAR(rho, field.evaluate(x).rho, 1e-12 * rho);
            const double by_differences = laplacian_by_differences(field, x);
            const double scale = std::abs(laplacian) + g;
            EXPECT_NEAR(laplacian, by_differences, 1e-6 * scale);
            EXPECT_NEAR(2.0 * g + v, 0.25 * by_differences, 1e-6 * scale);
            EXPECT_GT(g, 0.0);
            EXPECT_NEAR(h, g + v, 1e-12 * scale);
            EXPECT_NEAR(f[9], std::abs(v) / g, 1e-12 * std::abs(v) / g);
        }
        EXPECT_TRUE(forward);
    }
}

TEST(EnergyTable, IsInAtomicUnitsWhateverUnitsTheReportStates) {
    const ScratchDir dir;
    const std::string path = testdata::example_path("formaldehyde.wfn");
    for (const char* units : {"au", "eang", "none"})
        ASSERT_EQ(testdata::run_bondpath({path, "C1", "O2", "--units", units, "--output",
                                          scratch_file(dir, "qx_pro.out"), "--energy",
                                          scratch_file(dir, std::string(units) + ".csv")})
                      .status,
                  0);
    const std::string au = testdata::file_text(scratch_file(dir, "au.csv"));
    EXPECT_FALSE(au.empty());
    EXPECT_TRUE(testdata::file_text(scratch_file(dir, "eang.csv")) == au);
    EXPECT_TRUE(testdata::file_text(scratch_file(dir, "none.csv")) == au);
}

// The classes of the ratio |V|/G at the bcp: a hydrogen bond is a closed-shell interaction
// (positive Laplacian, H about zero, |V|/G about 1), bonds between carbons and from carbon to
// hydrogen are shared ones (H < 0, |V|/G > 2), whatever their order or strain.
TEST(EnergyDensities, BondsFallIntoTheirKnownClasses) {
    const ScratchDir dir;
    int shared = 0, hydrogen_bonds = 0;
    for (const char* name : {"ethane", "ethene", "benzene", "cyclopropane", "water-dimer"}) {
        SCOPED_TRACE(name);
        const std::string out = scratch_file(dir, name);
        ASSERT_EQ(testdata::run_bondpath({testdata::example_path(std::string(name) + ".wfn"),
                                          "--all", "--output-dir", out})
                      .status,
                  0);
        const std::vector<std::string> rows = lines_of(testdata::file_text(out + "/bonds.csv"));
        ASSERT_GT(rows.size(), 1u);
        const std::vector<std::string> header = fields_of(rows[0]);
        const auto column = [&](const char* name) { return testdata::column_of(header, name); };
        for (std::size_t k = 1; k < rows.size(); ++k) {
            SCOPED_TRACE(rows[k]);
            const std::vector<std::string> f = fields_of(rows[k]);
            ASSERT_EQ(f.size(), header.size());
            const std::string& bond = f[column("bond")];
            const double laplacian = number(f[column("laplacian")]);
            const double h = number(f[column("h_energy")]);
            const double ratio = number(f[column("abs_v_over_g")]);
            const bool carbon = bond[0] == 'C';
            const char other = bond[bond.find('-') + 1];
            if (carbon && (other == 'C' || other == 'H')) {
                EXPECT_LT(h, 0.0);
                EXPECT_GT(ratio, 2.0);
                ++shared;
            } else if (bond == "H2-O4") {
                EXPECT_GT(laplacian, 0.0);
                EXPECT_LT(std::abs(h), 0.005);
                EXPECT_NEAR(ratio, 1.0, 0.15);
                ++hydrogen_bonds;
            } else {
                EXPECT_GT(ratio, 2.0);  // the water molecules' own O-H bonds
            }
        }
    }
    EXPECT_EQ(shared, 7 + 5 + 12 + 9);
    EXPECT_EQ(hydrogen_bonds, 1);
}

// A file of tests/bondpath/psi4 (made by make-report-files.sh there).
std::string report_psi4_file(const std::string& name) {
    return std::string(PSI4_DIR) + "/../../bondpath/psi4/" + name;
}

// The class of a bond weighs the sign of the Laplacian, the sign of H, |V|/G and rho together:
// the C=O of formate and formaldehyde has a positive Laplacian and 1 < |V|/G < 2 like a
// hydrogen bond, but the density and the H/rho (below -1) of a covalent bond; the Mg-O bonds of
// [Mg(H2O)2]2+ have little density and a positive Laplacian like a hydrogen bond, but H > 0 and a
// G/rho above 1, of an ionic or coordination bond, and are drawn as bonds, not dashed as weak
// contacts. Each row's rho, Laplacian, G and V come from the run's bonds.csv; its class from
// bonds.txt and the flat graph's dashes from graph.dat.
TEST(InteractionClass, WeighsTheLaplacianHAndRhoTogether) {
    const ScratchDir dir;
    const struct Case {
        std::string file;
        const char* bond;
        const char* expected;  // the class
        bool weak;             // dashed in the flat graph
        bool covalent;         // the literature's marks of a covalent bond: H/rho < -1, rho > 0.2
    } cases[] = {
        {report_psi4_file("formate-hf631gs.fchk"), "C1-O2", "shared, polar", false, true},
        {testdata::example_path("formaldehyde.wfn"), "C1-O2", "shared, polar", false, true},
        {testdata::example_path("ethane.wfn"), "C1-C2", "shared", false, false},
        {testdata::example_path("water-dimer.wfn"), "H2-O4", "intermediate", true, false},
        {report_psi4_file("mgaq-hf631gs.fchk"), "Mg1-O2", "closed shell", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + c.bond);
        const std::string out = scratch_file(dir, std::to_string(&c - cases));
        ASSERT_EQ(testdata::run_bondpath({c.file, "--all", "--output-dir", out}).status, 0);
        const std::vector<std::string> rows = lines_of(testdata::file_text(out + "/bonds.csv"));
        const std::vector<std::string> header = fields_of(rows.at(0));
        const auto column = [&](const char* name) { return testdata::column_of(header, name); };
        std::vector<std::string> f;
        for (const std::string& row : rows)
            if (row.rfind(std::string(c.bond) + ",", 0) == 0) f = fields_of(row);
        ASSERT_EQ(f.size(), header.size());
        const double rho = number(f[column("rho")]), laplacian = number(f[column("laplacian")]);
        const double g = number(f[column("g_kinetic")]), v = number(f[column("v_potential")]);
        EXPECT_STREQ(bondpath::interaction_class(rho, laplacian, g, v), c.expected);
        // |V|/G alone put all but C-C in one class or the next: the other criteria decide.
        EXPECT_EQ(std::abs(v) / g<2.0, laplacian> 0.0);
        EXPECT_EQ((g + v) / rho < -1.0 && rho > 0.2, c.covalent) << rho << " " << (g + v) / rho;
        // bonds.txt's row ends with the class.
        std::string row;
        for (const std::string& line : lines_of(testdata::file_text(out + "/bonds.txt")))
            if (line.rfind(std::string(" ") + c.bond + " ", 0) == 0) row = line;
        ASSERT_FALSE(row.empty());
        EXPECT_EQ(row.substr(row.size() - std::string(c.expected).size() - 2),
                  std::string("  ") + c.expected);
        // graph.dat's counts line names the weak contacts, dashed.
        const std::string dat = testdata::file_text(out + "/graph.dat");
        const std::size_t weak = dat.find(" weak ", dat.find("# counts:"));
        ASSERT_NE(weak, std::string::npos);
        EXPECT_EQ(std::stoi(dat.substr(weak + 6)), c.weak ? 1 : 0);
    }
}

}  // namespace

namespace {

// The numbers of a CSV row.
std::vector<double> csv_numbers(const std::string& row, std::size_t from) {
    std::vector<double> out;
    std::istringstream in(row);
    std::size_t k = 0;
    for (std::string field; std::getline(in, field, ','); ++k)
        if (k >= from) out.push_back(field.empty() ? std::nan("") : std::stod(field));
    return out;
}

// Open-shell files get a last column spin_density in bonds.csv, critical_points.csv and every
// energy.csv of --all, and in the two-atom call's energy.csv: rho_alpha - rho_beta at the row's
// point, against the alpha and the beta densities built apart from the file's two sets.
// Closed-shell files keep the columns they had.
TEST(SpinColumns, OpenShellFilesGiveTheSpinDensityAtEveryPoint) {
    const ScratchDir dir;
    const std::string path = same_calculation("nh2-uhf-ccpvtz-cart.psi4.fchk");
    const std::string out = scratch_file(dir, "all");
    const testdata::Outcome r = testdata::run_bondpath({path, "--all", "--output-dir", out});
    ASSERT_EQ(r.status, 0) << r.err;
    const wfn::Wavefunction w = wfn::read_wavefunction_file(path);
    wfn::Wavefunction alpha = w, beta = w;
    std::erase_if(alpha.orbitals, [](const wfn::Orbital& o) { return o.spin != wfn::Spin::alpha; });
    std::erase_if(beta.orbitals, [](const wfn::Orbital& o) { return o.spin != wfn::Spin::beta; });
    ASSERT_FALSE(alpha.orbitals.empty());
    const wfn::OrbitalDensity a(alpha), b(beta);
    const auto expect_spin = [&](const Vec3& bohr, double written) {
        const double want = a.evaluate(bohr).rho - b.evaluate(bohr).rho;
        EXPECT_NEAR(written, want, 1e-9 * std::abs(want) + 1e-12);
    };
    // bonds.csv: x y z in columns 7-9 (bohr), the spin density last; critical_points.csv: x y z
    // in 1-3.
    for (const auto& [file, xyz] : {std::pair{"bonds.csv", 7}, {"critical_points.csv", 1}}) {
        const std::vector<std::string> rows = lines_of(testdata::file_text(out + "/" + file));
        ASSERT_EQ(rows.size(), 3u) << file;  // two bonds
        EXPECT_TRUE(rows[0].ends_with(",spin_density")) << rows[0];
        for (std::size_t k = 1; k < rows.size(); ++k) {
            const std::vector<double> v = csv_numbers(rows[k], static_cast<std::size_t>(xyz));
            expect_spin({v[0], v[1], v[2]}, v.back());
        }
    }
    const std::string two_atom = scratch_file(dir, "energy.csv");
    ASSERT_EQ(testdata::run_bondpath({path, "N1", "H2", "--output", scratch_file(dir, "qx_pro.out"),
                                      "--energy", two_atom})
                  .status,
              0);
    for (const std::string& table : {out + "/N1-H2/energy.csv", two_atom}) {
        const std::vector<std::string> rows = lines_of(testdata::file_text(table));
        ASSERT_GT(rows.size(), 10u) << table;
        EXPECT_EQ(rows[0],
                  "distance_angstrom,x,y,z,rho,laplacian,g_kinetic,v_potential,h_energy,"
                  "abs_v_over_g,spin_density");
        for (std::size_t k = 1; k < rows.size(); k += rows.size() / 7) {
            const std::vector<double> v = csv_numbers(rows[k], 1);
            const double bohr = 1.0 / 0.529177249;
            expect_spin({v[0] * bohr, v[1] * bohr, v[2] * bohr}, v.back());
        }
    }
    // A closed shell: the columns as they were.
    const std::string closed = scratch_file(dir, "closed");
    ASSERT_EQ(testdata::run_bondpath(
                  {testdata::example_path("ethene.wfn"), "--all", "--output-dir", closed})
                  .status,
              0);
    for (const char* file : {"/bonds.csv", "/critical_points.csv", "/C1-C2/energy.csv"})
        EXPECT_EQ(lines_of(testdata::file_text(closed + file))[0].find("spin"), std::string::npos)
            << file;
}

}  // namespace
