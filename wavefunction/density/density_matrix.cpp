// Density matrices compared within their printed digits. The slack of an orbital density
// matrix is a bound, not an estimate: each coefficient is taken as off by its whole half unit,
// with the signs that hurt most. Real files of Psi4, Gaussian 03 and Q-Chem come out at up to
// 0.96 of it (the largest errors sit on the small elements, where a single coefficient's
// rounding is the whole slack); a file whose orbitals are not its density is off by 10^8 of it.
#include "wavefunction/density/density_matrix.hpp"

#include <Eigen/Core>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace wfn {

double printed_half_unit(std::string_view number) {
    std::size_t at = 0;
    if (at < number.size() && (number[at] == '-' || number[at] == '+')) ++at;
    int decimals = 0;
    bool after_point = false;
    for (; at < number.size(); ++at) {
        const char c = number[at];
        if (c == '.') {
            after_point = true;
        } else if (c >= '0' && c <= '9') {
            if (after_point) ++decimals;
        } else {
            break;
        }
    }
    // The exponent: after E or D, or Fortran's bare signed one (1.0-100).
    if (at < number.size() &&
        (number[at] == 'e' || number[at] == 'E' || number[at] == 'd' || number[at] == 'D'))
        ++at;
    int sign = 1, exponent = 0;
    if (at < number.size() && (number[at] == '-' || number[at] == '+')) {
        sign = number[at] == '-' ? -1 : 1;
        ++at;
    }
    for (; at < number.size() && number[at] >= '0' && number[at] <= '9'; ++at)
        if (exponent < 10000) exponent = 10 * exponent + (number[at] - '0');
    // A table, as std::pow would cost more than the rest of reading the number.
    static const std::array<double, 2 * 400 + 1> half_powers = [] {
        std::array<double, 2 * 400 + 1> t{};
        for (int k = -400; k <= 400; ++k)
            t[static_cast<std::size_t>(k + 400)] = 0.5 * std::pow(10.0, k);
        return t;
    }();
    const int power = sign * exponent - decimals;
    if (power < -400 || power > 400) return 0.5 * std::pow(10.0, power);
    return half_powers[static_cast<std::size_t>(power + 400)];
}

namespace {

void judge(double difference, double allowed, MatrixAgreement& r) {
    if (!(difference <= allowed)) r.same = false;  // NaN fails
    if (!(difference <= r.largest)) r.largest = difference;
}

}  // namespace

MatrixAgreement compare_printed(const std::vector<double>& a, const std::vector<double>& a_units,
                                const std::vector<double>& b, const std::vector<double>& b_units) {
    MatrixAgreement r;
    for (std::size_t k = 0; k < a.size() && k < b.size(); ++k)
        judge(std::abs(a[k] - b[k]), a_units[k] + b_units[k], r);
    return r;
}

MatrixAgreement compare_orbitals(const std::vector<double>& coefficients,
                                 const std::vector<double>& half_units,
                                 const std::vector<double>& occupations, std::size_t functions,
                                 const std::vector<double>& triangle,
                                 const std::vector<double>& triangle_units) {
    const auto n = static_cast<Eigen::Index>(functions);
    const auto orbitals = static_cast<Eigen::Index>(occupations.size());
    // Columns are orbitals.
    const Eigen::Map<const Eigen::MatrixXd> C(coefficients.data(), n, orbitals);
    const Eigen::Map<const Eigen::MatrixXd> D(half_units.data(), n, orbitals);
    const Eigen::Map<const Eigen::VectorXd> occupation(occupations.data(), orbitals);
    const Eigen::MatrixXd weighted_c = C * occupation.asDiagonal();
    const Eigen::MatrixXd absolute = C.cwiseAbs();
    const Eigen::MatrixXd weighted_abs = absolute * occupation.cwiseAbs().asDiagonal();
    const Eigen::MatrixXd weighted_d = D * occupation.cwiseAbs().asDiagonal();
    const double arithmetic =
        4.0 * static_cast<double>(orbitals + 1) * std::numeric_limits<double>::epsilon();
    MatrixAgreement r;
    // A block of rows at a time, so that no n x n matrix is held: a few thousand functions
    // would take gigabytes.
    constexpr Eigen::Index block = 64;
    for (Eigen::Index first = 0; first < n; first += block) {
        const Eigen::Index rows = std::min(block, n - first);
        const Eigen::MatrixXd value = C.middleRows(first, rows) * weighted_c.transpose();
        const Eigen::MatrixXd slack =
            D.middleRows(first, rows) * weighted_abs.transpose() +
            absolute.middleRows(first, rows) * weighted_d.transpose() +
            D.middleRows(first, rows) * weighted_d.transpose() +
            arithmetic * (absolute.middleRows(first, rows) * weighted_abs.transpose());
        for (Eigen::Index i = first; i < first + rows; ++i) {
            const auto row = static_cast<std::size_t>(i) * static_cast<std::size_t>(i + 1) / 2;
            for (Eigen::Index j = 0; j <= i; ++j) {
                const std::size_t k = row + static_cast<std::size_t>(j);
                judge(std::abs(value(i - first, j) - triangle[k]),
                      slack(i - first, j) + triangle_units[k], r);
            }
        }
    }
    return r;
}

}  // namespace wfn
