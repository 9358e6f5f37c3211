// The check every model read must pass before its density is used: the occupied orbitals are
// orthonormal under the analytic overlap of the primitives (within each spin set), and the
// electrons they hold (with any extra core density) match the nuclear charges less the
// molecular charge. A reader whose convention guess is wrong (a normalisation, a component
// order, a sign) fails here instead of yielding a density that looks right and is not.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "model.hpp"

namespace wfn {

// Largest deviation of an orbital overlap from the unit matrix, tolerated as rounding of the
// printed coefficients.
constexpr double orthonormality_tolerance = 1e-6;
// Largest difference between the electrons held and the electrons expected.
constexpr double electron_tolerance = 1e-3;

struct CheckResult {
    double orthonormality_error = 0.0;  // largest |<i|j> - delta_ij| within a spin set
    std::size_t worst_first = 0;        // 1-based numbers of the orbitals where it is largest
    std::size_t worst_second = 0;
    double electrons = 0.0;       // occupations plus the integral of the extra density
    double nuclear_charge = 0.0;  // sum of the nuclear charges as the file gives them
};

// 1D overlaps s[i][j] of (x-A)^i exp(-a (x-A)^2) and (x-B)^j exp(-b (x-B)^2) for i, j up to
// max_power, without the factor exp(-ab/p (A-B)^2) sqrt(pi/p), p = a + b (Obara-Saika
// recurrence); pa = P - A and pb = P - B, P = (aA + bB)/p.
void overlap_1d(double pa, double pb, double p, double s[max_power + 1][max_power + 1],
                int li = max_power, int lj = max_power);

// Cartesian Gaussians x^i y^j z^k exp(-exponent r^2) about one centre with one exponent; each
// member is a row of an amplitude matrix, with its powers.
struct GaussianGroup {
    Vec3 centre;
    double exponent;
    std::vector<std::pair<std::size_t, std::array<int, 3>>> members;
    int max_l = 0;  // largest i + j + k among the members
};

// The overlaps <k|l> of n functions given by their amplitudes on the groups' Gaussians
// (amp[row * n + k], `rows` rows), n x n row-major: S a once, then a^T (S a). Groups whose
// Gaussians carry no amplitude, and pairs whose product is below e^-40, are skipped. No
// functions (n = 0) or no rows give the empty or the zero matrix.
std::vector<double> amplitude_overlaps(const std::vector<GaussianGroup>& groups,
                                       const std::vector<double>& amp, std::size_t rows,
                                       std::size_t n);

// The measures of the check without judging them. Orbitals with zero occupation are left out.
CheckResult measure_orbitals(const Wavefunction& w);

// Throws FormatError naming the file when the check fails. An unrestricted file that does not
// label its spin sets (the alpha orbitals, then the beta ones, all with occupations up to 1)
// gets its sets assigned here: the first orbital that is not orthogonal to those before it
// starts the beta set.
void self_check(Wavefunction& w, const std::string& name);

}  // namespace wfn
