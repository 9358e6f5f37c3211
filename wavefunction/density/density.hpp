// The electron density of a wavefunction with its exact gradient and Hessian:
//   rho = sum_i n_i phi_i^2 + sum_k d_k g_k,   phi_i = sum_mu c_mu,i chi_mu,
// chi_mu the basis functions (basis/shells.hpp: contracted shells, or a .wfn file's
// primitives), g_k the extra density primitives, n_i the occupations of every occupied orbital
// (restricted, alpha and beta, natural orbitals of a correlated density alike). Only the
// shells near the point are evaluated, each contraction's exponentials once for all its
// functions and their first and second derivatives; every orbital then takes its share of
// them. A shell stops counting beyond the distance at which its functions, their gradient and
// Hessian, times the largest coefficient any orbital gives them, are all below 1e-20 (the
// bound is derived in density.cpp): far below the tenth digit of any density a report prints.
// The steps of gradient paths ask for rho and its gradient alone (evaluate_gradient), four
// numbers per function and orbital instead of ten.
//
// Why orbitals and not the density matrix over pairs of near shells: measured on HF/6-31G*
// decane, cholesterol and C40H82 (callgrind, points over the bonding regions as
// bench/bondpath_bench takes them), the pairs cost 2.1, 1.6 and 0.8 times the instructions of
// the orbitals with the Hessian, 2.5, 1.9 and 1.0 times without: within reach of a point lie
// 129, 269 and 167 of the 194, 512 and 764 functions, so nearly every pair of near shells
// counts, and the pairs' bookkeeping outweighs their smaller arithmetic until a molecule is
// several times longer than the reach (some 15 bohr for the most diffuse 6-31G* shells). The
// coefficients kept are functions x occupied orbitals, as the model holds them: they grow with
// the square of the molecule, as the file does.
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
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "wavefunction/model/model.hpp"
#include "wavefunction/vec3.hpp"

namespace wfn {

struct DensityPoint {
    double rho = 0.0;
    Vec3 gradient{};
    Mat3 hessian{};
    // The kinetic energy density G (hartree/bohr^3) where the evaluation gave it
    // (evaluate_with_kinetic of a field with orbitals); NaN otherwise.
    double kinetic = std::numeric_limits<double>::quiet_NaN();
};

// What an evaluation at one point gives: rho and its gradient (what the steps of gradient paths
// need), with the Hessian as well, or with the Hessian and G.
enum class Evaluation { gradient, hessian, kinetic };

// Anything that gives a density with its first and second derivatives at a point (bohr). One
// virtual call, with what is asked for: a field that wraps another forwards the request as it
// stands, and cannot turn a cheap one into a dear one by forgetting an overload.
class DensityField {
  public:
    virtual ~DensityField() = default;
    // rho and its gradient, and what `what` asks for beyond them. A field may give more than
    // asked (an analytic field gives its Hessian always), never less; a field without orbitals
    // has no G and leaves it NaN.
    virtual DensityPoint evaluate_as(const Vec3& x, Evaluation what) const = 0;

    DensityPoint evaluate(const Vec3& x) const { return evaluate_as(x, Evaluation::hessian); }
    // evaluate() with the kinetic energy density G as well: for the points whose energy
    // densities are written, not for the searches, which need no G and do not pay for it.
    DensityPoint evaluate_with_kinetic(const Vec3& x) const {
        return evaluate_as(x, Evaluation::kinetic);
    }
    // The density and its gradient, the Hessian left out (zero) where the field can save it: for
    // the steps of gradient paths, which need no more and cost a field that knows it a quarter.
    DensityPoint evaluate_gradient(const Vec3& x) const {
        return evaluate_as(x, Evaluation::gradient);
    }
};

// What a block evaluation gives beside rho: nothing, the gradient, or the gradient and Hessian.
enum class Derivatives { none, first, second };

// Points per block (block_density.hpp): enough that the matrix products run near the core's
// peak, few enough that a block stays compact (a 4 x 4 x 4 brick of a 0.1-bohr grid) and its
// near shells are those of each of its points.
inline constexpr std::size_t default_block_size = 64;

// Where a block evaluation writes point k of its block: rho[index[k]] and so on; a null
// pointer is a quantity not asked for.
struct BlockOutput {
    double* rho = nullptr;
    Vec3* gradient = nullptr;
    Mat3* hessian = nullptr;
    double* kinetic = nullptr;
};

class OrbitalDensity : public DensityField {
  public:
    // `screen` false evaluates every shell everywhere (for tests of the screening). Throws
    // std::invalid_argument when w.edf_shells is neither empty nor one per extra primitive.
    explicit OrbitalDensity(const Wavefunction& w, bool screen = true);
    DensityPoint evaluate_as(const Vec3& x, Evaluation what) const override;

    // The density at a block of nearby points together (block_density.hpp): points[index[k]]
    // for every k, at most max_block_size of them; what `out` points to is written. Throws
    // std::invalid_argument for a larger block.
    static constexpr std::size_t max_block_size = 256;
    void evaluate_block(std::span<const Vec3> points, std::span<const std::size_t> index,
                        Derivatives derivatives, const BlockOutput& out) const;

    // The occupied orbitals (the natural ones of a correlated density) at a block of nearby
    // points, by the same screening and product as evaluate_block: phi_i(points[index[k]]) into
    // values[i * stride + k] for every orbital i below orbital_count() and k below
    // index.size(); the extra density has no orbitals and is not among them. Throws
    // std::invalid_argument for a block larger than max_block_size or a stride below its size.
    void evaluate_orbitals_block(std::span<const Vec3> points, std::span<const std::size_t> index,
                                 double* values, std::size_t stride) const;
    // The occupied orbitals' occupations and spins, in the order of evaluate_orbitals_block:
    // the file's order, its orbitals of occupation 0 left out.
    std::span<const double> orbital_occupations() const { return occupations_; }
    std::span<const Spin> orbital_spins() const { return spins_; }

    // The distinct Cartesian primitives of the basis and the extra density (for the report).
    std::size_t primitive_count() const { return primitive_count_; }
    std::size_t orbital_count() const { return orbital_count_; }
    // The orbital coefficients kept: basis functions x occupied orbitals.
    std::size_t coefficient_count() const { return coefficients_.size(); }

  private:
    template <Evaluation order>
    DensityPoint evaluate_at(const Vec3& x) const;

    // Functions of one centre and one contraction: a shell, or the one-primitive shells of a
    // .wfn file that share a centre and an exponent (they share the exponential too).
    struct Group {
        Vec3 centre;
        double cutoff2;  // squared distance beyond which the group is skipped
        int max_l;
        std::uint32_t first_primitive, primitives;  // into primitives_
        std::uint32_t first_function, functions;    // into functions_
    };
    struct Primitive {
        double exponent, coefficient, cutoff2;
    };
    struct Function {
        std::uint32_t first_term, terms;  // into terms_
    };
    struct Term {
        std::uint8_t x, y, z;  // powers
        double coefficient;
    };
    std::vector<Group> groups_;
    std::vector<Primitive> primitives_;
    std::vector<Function> functions_;
    std::vector<Term> terms_;
    std::vector<double> coefficients_;  // function-major in group order: [function * norb + i]
    std::vector<double> occupations_;   // of the occupied orbitals
    std::vector<Spin> spins_;           // of the occupied orbitals

    // The extra density: primitives with a coefficient each, in shells (density.cpp).
    struct ExtraPrimitive {
        Vec3 centre;
        int l, m, n;
        double exponent, coefficient, cutoff2;
        std::size_t shell;
    };
    std::vector<ExtraPrimitive> extra_;
    std::size_t extra_shells_ = 0;
    friend struct BlockEvaluation;  // block_density.cpp
    // The extra density's value, gradient and Hessian at x added into edf[0..9] and, with
    // `kinetic`, the von Weizsaecker terms of its shells into two_g (2 G).
    void add_extra_density_at(const Vec3& x, bool kinetic, double edf[10], double& two_g) const;

    // The steps of the constructor (density.cpp): the shells gathered into groups, the occupied
    // orbitals laid out in the groups' order, the groups with their screening radii, the extra
    // density.
    struct Gathered;
    static std::vector<Gathered> gather_groups(const Wavefunction& w, const std::vector<Vec3>& at);
    void lay_out_orbitals(const Wavefunction& w, const std::vector<Gathered>& gathered);
    void add_groups(const std::vector<Gathered>& gathered);
    void add_extra_density(const Wavefunction& w, const std::vector<Vec3>& at);
    std::size_t primitive_count_ = 0;
    std::size_t orbital_count_ = 0;
    bool screen_;
};

}  // namespace wfn
