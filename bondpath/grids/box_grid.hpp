// The box grid of --nci and --cube: points `spacing` bohr apart along x, y and z over the box of
// the nuclei and a margin, evaluated brick by brick (4 x 4 x 4 points, the block evaluator's
// blocks) on every core. Each point keeps only the quantities asked for, as floats (a cube file
// prints five digits). It does not write files (cube_file.hpp) nor know what NCI is beyond the
// quantities it computes (nci.hpp draws on them).
//
// The empty corners of the box: where NCI quantities alone are asked for, a brick whose eight
// corners all have rho below no_data_rho / f is not evaluated (f = max(10, exp(3 d)), d the
// brick's half diagonal in bohr: the density of a tail falling as exp(-3 r) or slower rises
// no more than that from the nearest corner to any point of the brick). Its points, and every
// evaluated point whose rho is below no_data_rho, hold the "no data" values: s = 100 and
// sign(lambda2) rho = 0. The quantities of --cube are written everywhere, without that screen.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "bondpath/topology/molecule.hpp"
#include "bondpath/topology/progress.hpp"
#include "wavefunction/density/density.hpp"

namespace bondpath {

// The margin beyond the outermost nuclei, bohr: NCIPLOT's and critic2's default.
inline constexpr double default_grid_margin = 2.0;
inline constexpr double default_grid_spacing = 0.1;
inline constexpr double min_grid_spacing = 0.01, max_grid_spacing = 2.0;
// The most points a box may hold (each quantity a float a point).
inline constexpr std::size_t max_grid_points = 100'000'000;

// Below this rho (e/bohr^3) a point of the NCI grid holds no data: there s is large (above 2
// wherever the density falls off as a tail does) and the weak interactions of the NCI
// picture, whose critical points have rho of 0.002 and more, do not reach.
inline constexpr double no_data_rho = 1e-3;
// The "no data" values of the NCI cubes, and the s written where rho is above nci_rho_cut
// (NCIPLOT's convention: such points never lie on an s isosurface).
inline constexpr float no_data_s = 100.0f;
inline constexpr float no_data_sign_rho = 0.0f;
// The NCI picture shows only the points where rho is below this (e/bohr^3).
inline constexpr double nci_rho_cut = 0.05;

struct BoxGrid {
    Vec3 origin{};  // bohr: the first point
    double spacing = default_grid_spacing;
    std::array<std::size_t, 3> n{};  // points along x, y, z
    std::size_t points() const { return n[0] * n[1] * n[2]; }
    // Points are stored x slowest, z fastest, as a cube file lists them.
    std::size_t index(std::size_t i, std::size_t j, std::size_t k) const {
        return (i * n[1] + j) * n[2] + k;
    }
    Vec3 point(std::size_t i, std::size_t j, std::size_t k) const {
        return {origin[0] + static_cast<double>(i) * spacing,
                origin[1] + static_cast<double>(j) * spacing,
                origin[2] + static_cast<double>(k) * spacing};
    }
};

// The box over the nuclei (ghost atoms too) and `margin` bohr beyond, with points from one
// side to the other; its origin and spacing rounded to 1e-6 bohr, as a cube file prints them.
// Throws std::invalid_argument for a spacing out of range, an empty molecule, or a box of more than
// max_grid_points (saying which spacing would do).
BoxGrid box_around(const Molecule& mol, double spacing, double margin = default_grid_margin);

// What a point keeps.
enum class GridQuantity { s, sign_lambda2_rho, rho, laplacian, g, v, h };
inline constexpr std::size_t grid_quantity_count = 7;
// Its name in cube files and messages ("s", "sign(lambda2)rho", "rho", "laplacian", "G", ...).
const char* quantity_name(GridQuantity q);
const char* quantity_unit(GridQuantity q);
bool is_nci_quantity(GridQuantity q);

struct GridOptions {
    unsigned threads = 0;          // 0: one per core
    Progress* progress = nullptr;  // one step a row of bricks
};

struct BoxValues {
    BoxGrid grid;
    // By quantity (GridQuantity as index); empty where not asked for.
    std::array<std::vector<float>, grid_quantity_count> values;
    std::size_t evaluated = 0;       // points whose density was evaluated
    std::size_t skipped_bricks = 0;  // bricks of the empty corners, not evaluated
    std::size_t bricks = 0;
    const std::vector<float>& of(GridQuantity q) const {
        return values[static_cast<std::size_t>(q)];
    }
};

// Evaluates the asked quantities at every point of `grid`.
BoxValues evaluate_box(const wfn::OrbitalDensity& field, const BoxGrid& grid,
                       const std::vector<GridQuantity>& wanted, const GridOptions& options);

// s of a point: |grad rho| / (2 (3 pi^2)^(1/3) rho^(4/3)).
double reduced_gradient(double rho, const Vec3& gradient);

}  // namespace bondpath
