// The electron density of a wavefunction with its exact gradient and Hessian:
//   rho = sum_i n_i phi_i^2 + sum_k d_k chi_k,   phi_i = sum_p c_ip chi_p,
// chi_p = x^l y^m z^n exp(-a r^2) about the primitive's centre (coordinates relative to it).
// Derivatives follow from the product form, one axis at a time. Primitives that share a
// centre and an exponent share one exponential. A group of primitives is skipped where all
// of them, times the largest coefficient any orbital gives them, stay below 1e-20 in value,
// gradient and Hessian: far below the tenth digit of any density a report prints.
//
// On request, at the few points where energy densities are written, also the kinetic energy
// density in its positive definite form, G = 1/2 sum_i n_i |grad phi_i|^2 (hartree/bohr^3):
// first derivatives of the basis functions only, which a density-matrix evaluator gives as
// G = 1/2 sum_{mu nu} P_{mu nu} grad chi_mu . grad chi_nu. The extra density has no orbitals;
// each of its shells is the density of one spatial orbital phi holding N electrons
// (rho_s = N phi^2, so grad rho_s = 2 N phi grad phi), and for such a density G is exactly the
// von Weizsaecker term |grad rho_s|^2 / (8 rho_s) = N/2 |grad phi|^2. That is exact for the
// model cores (core_density.hpp: one 1s-like function per core shell); for a file's own extra
// density, taken as one shell per centre, it is a lower bound of the true core's G (equal for
// a 1s^2 core), and the core has decayed where bonds are.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

#include "model.hpp"
#include "vec3.hpp"

namespace wfn {

struct DensityPoint {
    double rho = 0.0;
    Vec3 gradient{};
    Mat3 hessian{};
    // The kinetic energy density G (hartree/bohr^3) where the evaluation gave it
    // (evaluate_with_kinetic of a field with orbitals); NaN otherwise.
    double kinetic = std::numeric_limits<double>::quiet_NaN();
};

// Anything that gives a density with its first and second derivatives at a point (bohr).
class DensityField {
  public:
    virtual ~DensityField() = default;
    virtual DensityPoint evaluate(const Vec3& x) const = 0;
    // evaluate() with the kinetic energy density G as well: for the points whose energy
    // densities are written, not for the searches, which need no G and do not pay for it. A
    // field without orbitals has no G and leaves it NaN.
    virtual DensityPoint evaluate_with_kinetic(const Vec3& x) const { return evaluate(x); }
};

class OrbitalDensity : public DensityField {
  public:
    // `screen` false evaluates every primitive everywhere (for tests of the screening). Throws
    // std::invalid_argument when w.edf_shells is neither empty nor one per extra primitive.
    explicit OrbitalDensity(const Wavefunction& w, bool screen = true);
    DensityPoint evaluate(const Vec3& x) const override;
    DensityPoint evaluate_with_kinetic(const Vec3& x) const override;

    std::size_t primitive_count() const { return primitive_count_; }
    std::size_t orbital_count() const { return occupations_.size(); }

  private:
    template <bool with_kinetic>
    DensityPoint evaluate_at(const Vec3& x) const;

    struct Member {
        std::size_t index;  // row of coefficients_ (or of edf_ for the extra density)
        int l, m, n;
    };
    struct Group {  // primitives of one centre and one exponent
        Vec3 centre;
        double exponent;
        double cutoff2;  // squared distance beyond which the group is skipped
        int max_l;
        std::vector<Member> members;
        std::vector<Member> edf_members;
    };
    std::vector<Group> groups_;
    std::vector<double> coefficients_;    // primitive-major: coefficients_[p * norb + i]
    std::vector<double> occupations_;     // occupied orbitals only
    std::vector<double> edf_;             // extra density coefficient per extra primitive
    std::vector<std::size_t> edf_shell_;  // shell of each extra primitive, 0..edf_shell_count_-1
    std::size_t edf_shell_count_ = 0;
    std::size_t primitive_count_ = 0;
    bool screen_;
};

}  // namespace wfn
