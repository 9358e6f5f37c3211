// Whether a density matrix that a file stores (its lower triangle, row by row) is the density
// of its orbitals, or the same as another stored matrix, within the digits the file prints:
// each printed number may be off by half a unit in its last digit, and a difference beyond
// what those errors can add up to is not rounding. So the verdict needs no tolerance of its
// own. Matrices only; which file holds what, and what to do about a mismatch, is the reader's.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace wfn {

// Half a unit in the last digit of a number as printed ("-1.23456789e-01": 5e-10): the most
// that rounding the true value to that text can have changed it. Accepts what parse_real
// accepts (E or D exponents, Fortran's bare three-digit one).
double printed_half_unit(std::string_view number);

struct MatrixAgreement {
    bool same = true;      // every element within what rounding allows
    double largest = 0.0;  // the largest difference of an element
};

// Two printed triangles, each value with its half unit.
MatrixAgreement compare_printed(const std::vector<double>& a, const std::vector<double>& a_units,
                                const std::vector<double>& b, const std::vector<double>& b_units);

// P = sum_k n_k c_k c_k^T of orbitals given by their printed coefficients (orbital-major,
// `functions` each) and half units, against a printed triangle. An error d in the
// coefficients moves P_ij by at most sum_k |n_k| (d_ik |c_jk| + |c_ik| d_jk + d_ik d_jk); the
// sums in double, the writer's and these, add a few units of 1e-16 of sum_k |n_k c_ik c_jk|.
MatrixAgreement compare_orbitals(const std::vector<double>& coefficients,
                                 const std::vector<double>& half_units,
                                 const std::vector<double>& occupations, std::size_t functions,
                                 const std::vector<double>& triangle,
                                 const std::vector<double>& triangle_units);

}  // namespace wfn
