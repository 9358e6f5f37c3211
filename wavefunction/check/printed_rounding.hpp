// How far the printed digits of an orbital's coefficients may move its overlaps: the one bound
// that every reader gives its orbitals (Orbital::rounding), from each coefficient as printed and
// the norm of the basis function it multiplies. It bounds the rounding of the coefficients
// alone; the printed exponents and coordinates shift the functions themselves, which the
// bound's sqrt(N) (below) leaves room for in the files of real writers.
//
// With c the coefficients of an orbital over N basis functions chi_k of norm |chi_k| (Gram
// matrix S) and u the units in their last printed places (a writer may round or cut: each
// coefficient is off by less than u_k; one unit of the file's decimals for those written
// without an exponent, an exact zero "0" too), <i|j> is off by at most
// |u_i^T S c_j| + |c_i^T S u_j| <= sqrt(lambda_max(S)) (|D u_i| + |D u_j|), D = diag(|chi_k|),
// since c_j^T S c_j = 1 and lambda_max(D^-1 S D^-1) <= N (the largest row sum of the overlaps
// of normalised functions, each at most 1). So each orbital brings
// sqrt(N sum_k (u_k |chi_k|)^2): about N x 1e-6 for N normalised functions printed with 6
// decimals, 1e-8 |c| sqrt(N) for %16.8E, 1e-13 N and less for the full precision of most writers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string_view>

#include "text/numbers.hpp"
#include "wavefunction/basis/cartesian.hpp"
#include "wavefunction/basis/shells.hpp"

namespace wfn {

using text::printed_digits;
using text::printed_unit;
using text::PrintedDigits;

// The most decimals among a file's coefficients written without an exponent: the precision of
// a writer of fixed decimals (%.6f: 6), and of one that drops trailing zeros (%.14g) in all but
// its round numbers.
struct FileDecimals {
    int decimals = 0;
    bool any = false;

    double unit() const { return any ? std::pow(10.0, -decimals) : 0.0; }
};

// The rounding of one orbital's printed coefficients, gathered coefficient by coefficient.
class CoefficientRounding {
  public:
    // A coefficient as printed, of a basis function of norm `norm`; the digits of one written
    // without an exponent count towards the file's decimals.
    void add(const PrintedDigits& digits, double norm, FileDecimals& file) {
        if (!digits.exponent_written) {
            file.decimals = std::max(file.decimals, digits.decimals);
            file.any = file.any || digits.point;
            fixed_norms_squared_ += norm * norm;
        } else {
            add_unit(printed_unit(digits), norm);
        }
    }
    void add(std::string_view printed, double norm, FileDecimals& file) {
        add(printed_digits(printed), norm, file);
    }
    // A coefficient whose unit in the last printed place is known (`unit`; 0 when exact).
    void add_unit(double unit, double norm) {
        const double u = unit * norm;
        exponent_units_squared_ += u * u;
    }

    // Orbital::rounding of an orbital over `functions` basis functions. A bound that does not
    // come out finite (exponents so small that the norms overflow) bounds nothing: 0, so that
    // such orbitals are judged at full precision.
    double share(std::size_t functions, const FileDecimals& file) const {
        const double fixed = file.unit();
        const double r =
            std::sqrt(static_cast<double>(functions) *
                      (fixed_norms_squared_ * fixed * fixed + exponent_units_squared_));
        return std::isfinite(r) ? r : 0.0;
    }

  private:
    double fixed_norms_squared_ = 0.0;     // of the coefficients written without an exponent
    double exponent_units_squared_ = 0.0;  // (u_k |chi_k|)^2 of the others
};

// The norm of x^l y^m z^n exp(-a r^2), a primitive of a .wfn or .wfx file:
// sqrt((pi / 2a)^(3/2) prod (2k - 1)!! / (4a)^k).
inline double primitive_norm(const Primitive& p) {
    double squared = std::pow(std::numbers::pi / (2.0 * p.exponent), 1.5);
    for (int k : p.powers) squared *= double_factorial(2 * k - 1) / std::pow(4.0 * p.exponent, k);
    return std::sqrt(squared);
}

}  // namespace wfn
