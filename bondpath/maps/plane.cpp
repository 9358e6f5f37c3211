// The plane's axes, the grid's nodes and their values through the block evaluator.
#include "bondpath/maps/plane.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <stdexcept>

#include "bondpath/topology/parallel.hpp"
#include "wavefunction/density/block_density.hpp"

namespace bondpath {

// Builds the axes by Gram-Schmidt: x runs from a to c, and y is what remains of a-to-b once its
// part along x is removed. Swapping b and c therefore gives different axes, and b always gets a
// positive v. For a = (0,0,0), b = (1,1,0), c = (2,0,0), x is (1,0,0), y is (0,1,0) and the normal
// is (0,0,1).
Plane plane_through(const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 ab = b - a, ac = c - a;
    const double lab = norm(ab), lac = norm(ac);
    // Written as negated comparisons so that a NaN coordinate is rejected too.
    if (!(lab > 1e-6) || !(lac > 1e-6) || !(norm(b - c) > 1e-6))
        throw std::invalid_argument("two of the three points coincide");
    const Vec3 n = cross(ac, ab);
    // sin of the angle at a: below 1.7e-3 (a tenth of a degree) the plane turns on rounding.
    if (!(norm(n) > 1.7e-3 * lab * lac))
        throw std::invalid_argument("the three points lie on one line");
    Plane p;
    p.origin = a;
    p.x = (1.0 / lac) * ac;
    // The angle check above keeps this remainder from vanishing, so the division by its length
    // holds.
    const Vec3 y = ab - dot(ab, p.x) * p.x;
    p.y = (1.0 / norm(y)) * y;
    p.normal = cross(p.x, p.y);
    return p;
}

MapGrid grid_over(const Extent& extent, std::size_t resolution) {
    if (!(extent.width() > 0.0) || !(extent.height() > 0.0))
        throw std::invalid_argument("the map's extent is empty");
    if (resolution < min_resolution || resolution > max_resolution)
        throw std::invalid_argument("the map's resolution must lie between 3 and 2000 nodes");
    MapGrid g;
    const double longer = std::max(extent.width(), extent.height());
    g.spacing = longer / static_cast<double>(resolution - 1);
    // The 1e-9 keeps rounding in the quotient from adding a cell to a side that already fits. With
    // sides 10 and 4.1 and resolution 11 the spacing is 1, giving 11 and 6 nodes. A very thin side
    // still gets two nodes, hence one cell.
    const auto nodes = [&](double side) {
        return std::max<std::size_t>(
            2, static_cast<std::size_t>(std::ceil(side / g.spacing - 1e-9)) + 1);
    };
    g.nx = nodes(extent.width());
    g.ny = nodes(extent.height());
    const double w = static_cast<double>(g.nx - 1) * g.spacing;
    const double h = static_cast<double>(g.ny - 1) * g.spacing;
    const double cx = 0.5 * (extent.x0 + extent.x1), cy = 0.5 * (extent.y0 + extent.y1);
    // Recentred on the requested middle: a side from 0 to 4.1 widened to 5 runs from -0.45 to
    // 4.55.
    g.extent = {cx - 0.5 * w, cx + 0.5 * w, cy - 0.5 * h, cy + 0.5 * h};
    return g;
}

GridValues evaluate_grid(const wfn::OrbitalDensity& density, const Plane& plane,
                         const MapGrid& grid, unsigned threads) {
    std::vector<Vec3> points(grid.nx * grid.ny);
    for (std::size_t j = 0; j < grid.ny; ++j)
        for (std::size_t i = 0; i < grid.nx; ++i)
            points[grid.index(i, j)] = plane.at(grid.x(i), grid.y(j));
    const wfn::Blocks blocks = wfn::blocks_of(points);
    GridValues out;
    out.rho.resize(points.size());
    std::vector<Mat3> hessian(points.size());
    // Pieces of a few blocks: enough of them for every core, each worth a thread's start.
    constexpr std::size_t blocks_per_piece = 8;
    // Rounded up, so 17 blocks make 3 pieces, the last holding a single block.
    const std::size_t pieces = (blocks.count() + blocks_per_piece - 1) / blocks_per_piece;
    const std::span<const Vec3> all(points);
    parallel_for(pieces, threads, [&](std::size_t k) {
        const std::size_t first = k * blocks_per_piece;
        const std::size_t last = std::min(blocks.count(), first + blocks_per_piece);
        wfn::BlockOutput to;
        // Every piece gets the start of the full arrays; its block range decides which part it
        // works on.
        to.rho = out.rho.data();
        to.hessian = hessian.data();
        wfn::evaluate_blocks(density, all, blocks, first, last, wfn::Derivatives::second, to);
    });
    out.laplacian.resize(points.size());
    // The Laplacian is the trace of the Hessian, which is why second derivatives were asked for.
    for (std::size_t k = 0; k < points.size(); ++k)
        out.laplacian[k] = hessian[k][0][0] + hessian[k][1][1] + hessian[k][2][2];
    return out;
}

}  // namespace bondpath
