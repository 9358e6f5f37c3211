// The box grid evaluated: the corners of the bricks first (rho alone, to find the empty
// corners of the box), then every brick that may hold data with rho, its gradient and Hessian
// (and G where an energy density is asked for) through the block evaluator, a row of bricks
// at a time on each core.
#include "bondpath/grids/box_grid.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "bondpath/topology/newton.hpp"
#include "bondpath/topology/parallel.hpp"
#include "wavefunction/density/block_density.hpp"

namespace bondpath {

namespace {

// The corner lattice, the result buffers of a block and the row loops all take their size from
// this.
constexpr std::size_t brick = 4;  // points along each side: 64, the default block

// Rounds up, so a last brick may be partly filled: 10 points give (10 + 3) / 4 = 3 bricks, the
// third with 2 points.
std::size_t bricks_along(std::size_t n) { return (n + brick - 1) / brick; }

// Three significant digits, for error messages only: 0.1 gives "0.1", 100000000 gives "1e+08".
std::string shortest(double x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g", x);
    return buf;
}

}  // namespace

// The switch has no default; the "?" after it is reached only by a value that is none of the
// enumerators.
const char* quantity_name(GridQuantity q) {
    switch (q) {
        case GridQuantity::s:
            return "s";
        case GridQuantity::sign_lambda2_rho:
            return "sign(lambda2)rho";
        case GridQuantity::rho:
            return "rho";
        case GridQuantity::laplacian:
            return "laplacian";
        case GridQuantity::g:
            return "G";
        case GridQuantity::v:
            return "V";
        case GridQuantity::h:
            return "H";
    }
    return "?";
}

const char* quantity_unit(GridQuantity q) {
    switch (q) {
        case GridQuantity::s:
            return "dimensionless";
        case GridQuantity::sign_lambda2_rho:
        case GridQuantity::rho:
            return "e/bohr^3";
        case GridQuantity::laplacian:
            return "e/bohr^5";
        case GridQuantity::g:
        case GridQuantity::v:
        case GridQuantity::h:
            return "hartree/bohr^3";
    }
    return "?";
}

// evaluate_box may skip empty bricks only if this holds for every quantity asked for.
bool is_nci_quantity(GridQuantity q) {
    return q == GridQuantity::s || q == GridQuantity::sign_lambda2_rho;
}

// rho must be above zero, since it is divided by; evaluate_box calls this only from no_data_rho
// up. With rho = 0.001 and a gradient norm of 0.002, rho^(4/3) is 0.0001, the scale about 6.187,
// and s about 3.23.
double reduced_gradient(double rho, const Vec3& gradient) {
    // 2 (3 pi^2)^(1/3)
    static const double scale = 2.0 * std::cbrt(3.0 * std::numbers::pi * std::numbers::pi);
    const double g = std::sqrt(gradient[0] * gradient[0] + gradient[1] * gradient[1] +
                               gradient[2] * gradient[2]);
    return g / (scale * std::pow(rho, 4.0 / 3.0));
}

BoxGrid box_around(const Molecule& mol, double spacing, double margin) {
    // Written as a negated range test so that a NaN spacing is refused too.
    if (!(spacing >= min_grid_spacing && spacing <= max_grid_spacing))
        throw std::invalid_argument("the grid spacing " + shortest(spacing) +
                                    " bohr is not in the range " + shortest(min_grid_spacing) +
                                    " to " + shortest(max_grid_spacing));
    if (mol.atoms.empty()) throw std::invalid_argument("the molecule has no atoms");
    Vec3 low = mol.atoms[0].position, high = low;
    for (const Atom& a : mol.atoms)
        for (int d = 0; d < 3; ++d) {
            low[d] = std::min(low[d], a.position[d]);
            high[d] = std::max(high[d], a.position[d]);
        }
    // The origin and spacing on the 1e-6 bohr that a cube file's header prints: the file then
    // states the grid's points as they were evaluated.
    const auto printed = [](double x) { return std::round(x * 1e6) / 1e6; };
    BoxGrid grid;
    grid.spacing = printed(spacing);
    // From here on the rounded spacing counts, so that the steps and the origin fit the grid that
    // is returned.
    spacing = grid.spacing;
    double count = 1.0;
    for (int d = 0; d < 3; ++d) {
        const double extent = high[d] - low[d] + 2.0 * margin;
        // The 1e-9 keeps an extent that is a whole number of steps, but for rounding error, from
        // gaining one more. An extent of 4.05 at 0.1 takes 41 steps, 42 points; the box is then
        // 4.1 long and starts 0.025 further out.
        const double steps = std::ceil(extent / spacing - 1e-9);
        // The box grows by the rounding, half of it on each side.
        grid.origin[d] = printed(low[d] - margin - 0.5 * (steps * spacing - extent));
        // The product is kept as a double, which cannot wrap around as an integer could. Once it
        // passes the limit, n is set to 0 instead of casting a number that may not fit; the throw
        // below keeps such a grid from the caller.
        count *= steps + 1.0;
        grid.n[d] =
            count <= static_cast<double>(max_grid_points) ? static_cast<std::size_t>(steps) + 1 : 0;
    }
    if (count > static_cast<double>(max_grid_points)) {
        // The number of points goes roughly as the inverse cube of the spacing: 8e8 points at 0.05
        // are 8 times the limit, so the spacing doubles to 0.1, and the message says 0.101 with
        // its one percent to spare.
        const double enough = spacing * std::cbrt(count / static_cast<double>(max_grid_points));
        throw std::invalid_argument(
            "the box of the molecule holds " + shortest(count) + " points at a spacing of " +
            shortest(spacing) + " bohr, more than the " + shortest(double(max_grid_points)) +
            " a grid may have: take a spacing of " + shortest(enough * 1.01) + " bohr or more");
    }
    return grid;
}

BoxValues evaluate_box(const wfn::OrbitalDensity& field, const BoxGrid& grid,
                       const std::vector<GridQuantity>& wanted, const GridOptions& options) {
    BoxValues out;
    out.grid = grid;
    bool want[grid_quantity_count] = {};
    // A single quantity outside the NCI pair turns the screen off, as does an empty list. V and H
    // are both derived from G, so either one needs the kinetic term.
    bool nci_only = !wanted.empty(), kinetic = false;
    for (const GridQuantity q : wanted) {
        want[static_cast<std::size_t>(q)] = true;
        nci_only = nci_only && is_nci_quantity(q);
        kinetic = kinetic || q == GridQuantity::g || q == GridQuantity::v || q == GridQuantity::h;
    }
    // Sized before the threads start, which then write by index and never resize. Vectors not
    // asked for stay empty.
    for (std::size_t q = 0; q < grid_quantity_count; ++q)
        if (want[q]) out.values[q].assign(grid.points(), 0.0f);

    const std::array<std::size_t, 3> nb = {bricks_along(grid.n[0]), bricks_along(grid.n[1]),
                                           bricks_along(grid.n[2])};
    out.bricks = nb[0] * nb[1] * nb[2];

    // The corners of the bricks (a lattice 4 spacings apart, one beyond the last brick), rho
    // alone: a brick whose corners are all far below no_data_rho is left out.
    std::vector<char> empty(out.bricks, 0);
    if (nci_only) {
        // One more corner than bricks along each axis: 10 points make 3 bricks with corners at
        // point indices 0, 4, 8 and 12, the last one outside the grid.
        const std::array<std::size_t, 3> nc = {nb[0] + 1, nb[1] + 1, nb[2] + 1};
        std::vector<double> corner(nc[0] * nc[1] * nc[2]);
        const double step = grid.spacing * static_cast<double>(brick);
        // Each task fills the slab of one x index and copies it to its own stretch of `corner`, so
        // the threads need no lock.
        parallel_for(nc[0], options.threads, [&](std::size_t a) {
            std::vector<Vec3> slab;
            slab.reserve(nc[1] * nc[2]);
            for (std::size_t b = 0; b < nc[1]; ++b)
                for (std::size_t c = 0; c < nc[2]; ++c)
                    slab.push_back({grid.origin[0] + static_cast<double>(a) * step,
                                    grid.origin[1] + static_cast<double>(b) * step,
                                    grid.origin[2] + static_cast<double>(c) * step});
            const wfn::DensityValues v = wfn::evaluate_points(field, slab, wfn::Derivatives::none);
            std::copy(v.rho.begin(), v.rho.end(),
                      corner.begin() + static_cast<std::ptrdiff_t>(a * nc[1] * nc[2]));
        });
        const double half_diagonal = 0.5 * std::sqrt(3.0) * step;
        // At a spacing of 0.1 the half diagonal is 0.346 and exp gives 2.8, so the factor 10 holds
        // and the threshold is 1e-4. At 0.3 it is 1.04 and exp gives about 22.6, for a threshold
        // near 4.4e-5.
        const double below = no_data_rho / std::max(10.0, std::exp(3.0 * half_diagonal));
        for (std::size_t a = 0; a < nb[0]; ++a)
            for (std::size_t b = 0; b < nb[1]; ++b)
                for (std::size_t c = 0; c < nb[2]; ++c) {
                    bool all_below = true;
                    // The bits of e pick the corner: bit 0 steps in x, bit 1 in y, bit 2 in z, so
                    // e = 5 is (a+1, b, c+1). A NaN density fails the comparison, and the brick is
                    // then evaluated.
                    for (std::size_t e = 0; e < 8 && all_below; ++e)
                        all_below = corner[((a + (e & 1)) * nc[1] + b + ((e >> 1) & 1)) * nc[2] +
                                           c + ((e >> 2) & 1)] < below;
                    if (all_below) {
                        empty[(a * nb[1] + b) * nb[2] + c] = 1;
                        ++out.skipped_bricks;
                    }
                }
    }

    // The numbers 0 to 6 follow the order of GridQuantity and must change with it. A null pointer
    // means not asked for.
    float* const s = want[0] ? out.values[0].data() : nullptr;
    float* const sign_rho = want[1] ? out.values[1].data() : nullptr;
    float* const rho_out = want[2] ? out.values[2].data() : nullptr;
    float* const lap_out = want[3] ? out.values[3].data() : nullptr;
    float* const g_out = want[4] ? out.values[4].data() : nullptr;
    float* const v_out = want[5] ? out.values[5].data() : nullptr;
    float* const h_out = want[6] ? out.values[6].data() : nullptr;

    if (options.progress != nullptr)
        options.progress->begin("grid points, rows of bricks", nb[0] * nb[1], true);
    // One counter per row, so that no two threads add to the same one; they are summed after the
    // loop.
    std::vector<std::size_t> evaluated(nb[0] * nb[1], 0);
    // A task is one row of bricks along z: with nb[1] = 3, row 7 is a = 2, b = 1. Each grid point
    // belongs to one brick, so the tasks write to the shared arrays at separate places.
    parallel_for(nb[0] * nb[1], options.threads, [&](std::size_t row) {
        const std::size_t a = row / nb[1], b = row % nb[1];
        std::vector<Vec3> points;
        std::vector<std::size_t> at, order;
        double rho[brick * brick * brick], kin[brick * brick * brick];
        Vec3 grad[brick * brick * brick];
        Mat3 hess[brick * brick * brick];
        wfn::BlockOutput to{rho, grad, hess, kinetic ? kin : nullptr};
        for (std::size_t c = 0; c < nb[2]; ++c) {
            points.clear();
            at.clear();
            // The upper bounds cut the last bricks off at the grid's edge. `at` keeps the storage
            // index of each point, in step with `points`.
            for (std::size_t i = a * brick; i < std::min(grid.n[0], (a + 1) * brick); ++i)
                for (std::size_t j = b * brick; j < std::min(grid.n[1], (b + 1) * brick); ++j)
                    for (std::size_t k = c * brick; k < std::min(grid.n[2], (c + 1) * brick); ++k) {
                        points.push_back(grid.point(i, j, k));
                        at.push_back(grid.index(i, j, k));
                    }
            // Only the two NCI arrays need filling, because bricks are marked empty only when
            // nothing else was asked for.
            if (empty[row * nb[2] + c]) {
                for (const std::size_t p : at) {
                    if (s) s[p] = no_data_s;
                    if (sign_rho) sign_rho[p] = no_data_sign_rho;
                }
                continue;
            }
            order.resize(points.size());
            // The identity order, so that result k belongs to points[k] and at[k].
            for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
            field.evaluate_block(points, order, wfn::Derivatives::second, to);
            evaluated[row] += points.size();
            for (std::size_t k = 0; k < points.size(); ++k) {
                const std::size_t p = at[k];
                const double r = rho[k];
                if (s || sign_rho) {
                    if (r < no_data_rho) {
                        if (s) s[p] = no_data_s;
                        if (sign_rho) sign_rho[p] = no_data_sign_rho;
                    } else {
                        // Above nci_rho_cut only s is replaced; sign_rho keeps the real density. A
                        // point with rho = 0.3 and a negative lambda2 gets s = 100 and -0.3.
                        if (s)
                            s[p] = r > nci_rho_cut
                                       ? no_data_s
                                       : static_cast<float>(reduced_gradient(r, grad[k]));
                        if (sign_rho) {
                            // The eigenvalues ascend, so index 1 is the middle one. A lambda2 of
                            // exactly 0 counts as positive.
                            const double lambda2 = symmetric_eigen(hess[k]).values[1];
                            sign_rho[p] = static_cast<float>(lambda2 < 0.0 ? -r : r);
                        }
                    }
                }
                // The trace of the Hessian equals the sum of its eigenvalues, so the Laplacian
                // needs no decomposition.
                const double lap = hess[k][0][0] + hess[k][1][1] + hess[k][2][2];
                if (rho_out) rho_out[p] = static_cast<float>(r);
                if (lap_out) lap_out[p] = static_cast<float>(lap);
                if (kinetic) {
                    // The local virial theorem in atomic units, lap / 4 = 2G + V, solved for V.
                    // With lap = 0.08 and G = 0.03, V is 0.02 - 0.06 = -0.04 and H is -0.01.
                    const double g = kin[k], v = 0.25 * lap - 2.0 * g;
                    if (g_out) g_out[p] = static_cast<float>(g);
                    if (v_out) v_out[p] = static_cast<float>(v);
                    if (h_out) h_out[p] = static_cast<float>(g + v);
                }
            }
        }
        // Counted once a row, skipped bricks included, to match the total given to begin().
        if (options.progress != nullptr) options.progress->advance();
    });
    for (const std::size_t e : evaluated) out.evaluated += e;
    return out;
}

}  // namespace bondpath
