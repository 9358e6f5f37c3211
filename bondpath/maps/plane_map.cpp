// The map assembled: extent, grid, the graph's points in the plane, then every line, traced
// on all cores (each line is independent of the others).
#include "bondpath/maps/plane_map.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "bondpath/topology/newton.hpp"
#include "bondpath/topology/parallel.hpp"

namespace bondpath {

namespace {

// The distance from a bond critical point at which its traces start (bohr): the descent from
// there along the surface is attracted toward it, so a small offset is enough.
constexpr double trace_offset = 0.005;

double laplacian_of(const DensityPoint& p) {
    return p.hessian[0][0] + p.hessian[1][1] + p.hessian[2][2];
}

// Fills in what every kind of point shares. The atom, bond and name keep their empty defaults, and
// the caller sets them where they apply. The map coordinates are the perpendicular projection, so
// a point slightly off the plane is drawn at its foot, with the signed distance kept in height.
MapCriticalPoint map_point(const Plane& plane, MapPointKind kind, const CriticalPoint& cp) {
    MapCriticalPoint m;
    m.kind = kind;
    m.position = cp.position;
    m.at = {plane.u_of(cp.position), plane.v_of(cp.position)};
    m.height = plane.height(cp.position);
    m.rho = cp.property.rho;
    m.laplacian = laplacian_of(cp.property);
    return m;
}

}  // namespace

// Checks ranges only, before any costly work. The resolution is left to grid_over, which checks it
// when the grid is laid. Lower bounds are written as negated comparisons so that NaN fails them.
void check_map_options(const MapOptions& o) {
    if (!(o.margin >= 0.0) || o.margin > 100.0)
        throw std::invalid_argument("the map's margin must lie between 0 and 100 bohr");
    if (o.levels.empty()) throw std::invalid_argument("the map needs at least one level");
    for (const double l : o.levels)
        if (!(l > 0.0) || !std::isfinite(l))
            throw std::invalid_argument("the map's levels must be positive numbers");
    if (o.paths_per_nucleus > 720)
        throw std::invalid_argument("at most 720 gradient paths from each nucleus");
    if (!spacing_in_range(o.step) || o.step < 1e-3)
        throw std::invalid_argument("the map's line step must lie between 0.001 and 0.2 bohr");
    if (o.extent) {
        const Extent& e = *o.extent;
        // The sum is finite only if all four sides are: an infinite side makes it infinite, and
        // opposite infinities make it NaN.
        if (!(e.x1 > e.x0) || !(e.y1 > e.y0) || !std::isfinite(e.x0 + e.x1 + e.y0 + e.y1))
            throw std::invalid_argument("the map's extent must run from smaller to larger values");
        if (std::max(e.width(), e.height()) > 1000.0)
            throw std::invalid_argument("the map's extent must be at most 1000 bohr wide");
    }
}

// Near the bcp the interatomic surface is perpendicular to the bond's axis, so the cross product
// of that axis with the plane's normal lies both in the surface and in the map. With the axis
// along the plane's x, the starts are (u, v - offset) and (u, v + offset).
std::optional<std::array<MapPoint, 2>> surface_trace_starts(const Plane& plane,
                                                            const CriticalPoint& bcp,
                                                            double offset) {
    const Vec3 along = bcp.eigen.vectors[2];  // the positive curvature: the bond's axis
    const Vec3 d = cross(along, plane.normal);
    const double n = norm(d);
    // For unit vectors n is the sine of the angle between axis and normal. When it is small the
    // surface nearly coincides with the map plane and the two share no well-defined line.
    if (!(n > 0.1)) return std::nullopt;  // the axis within 6 degrees of the normal
    const Vec3 unit = (1.0 / n) * d;
    const double u = plane.u_of(bcp.position), v = plane.v_of(bcp.position);
    const double du = offset * dot(unit, plane.x), dv = offset * dot(unit, plane.y);
    return std::array<MapPoint, 2>{MapPoint{u + du, v + dv}, MapPoint{u - du, v - dv}};
}

// About 70 lines: one pass over the graph's points and lines, each picked by the plane.
PlaneMap make_plane_map(const wfn::OrbitalDensity& density, const DensityField& field,
                        const Molecule& mol, const MolecularGraph& g, std::size_t a, std::size_t b,
                        std::size_t c, const MapOptions& options) {
    check_map_options(options);
    PlaneMap map;
    map.atoms[0] = a;
    map.atoms[1] = b;
    map.atoms[2] = c;
    map.plane =
        plane_through(mol.atoms.at(a).position, mol.atoms.at(b).position, mol.atoms.at(c).position);
    const Plane& plane = map.plane;
    map.levels = options.levels;
    // Sorted so that the front is the lowest level, which later serves as the density floor of the
    // traced lines. The options check has made sure there is at least one.
    std::sort(map.levels.begin(), map.levels.end());
    map.levels.erase(std::unique(map.levels.begin(), map.levels.end()), map.levels.end());

    // Starts inside out, so the first atom accepted sets all four sides. If no atom is accepted
    // the width stays negative, and grid_over throws unless the options give an extent.
    Extent box{1e300, -1e300, 1e300, -1e300};
    for (std::size_t i = 0; i < mol.atoms.size(); ++i) {
        const Atom& atom = mol.atoms[i];
        // Ghost atoms neither stretch the box nor count as atoms in the plane, though they may
        // still be among the three that define it.
        if (atom.ghost || std::abs(plane.height(atom.position)) > in_plane_distance) continue;
        map.atoms_in_plane.push_back(i);
        const double u = plane.u_of(atom.position), v = plane.v_of(atom.position);
        box = {std::min(box.x0, u), std::max(box.x1, u), std::min(box.y0, v), std::max(box.y1, v)};
    }
    box = {box.x0 - options.margin, box.x1 + options.margin, box.y0 - options.margin,
           box.y1 + options.margin};
    map.grid = grid_over(options.extent ? *options.extent : box, options.resolution);
    map.values = evaluate_grid(density, plane, map.grid, options.threads);

    const auto near = [&](const Vec3& x) { return std::abs(plane.height(x)) <= in_plane_distance; };
    for (const Maximum& m : g.maxima)
        if (near(m.cp.position)) {
            MapCriticalPoint p = map_point(
                plane,
                m.atom == no_index ? MapPointKind::non_nuclear_maximum : MapPointKind::nucleus,
                m.cp);
            // A non-nuclear maximum carries no_index here and keeps an empty name; the tracing
            // below relies on that to label its paths NNA.
            p.atom = m.atom;
            if (m.atom != no_index) p.name = mol.atoms[m.atom].label;
            map.points.push_back(p);
        }
    for (std::size_t i = 0; i < g.bonds.size(); ++i)
        if (near(g.bonds[i].bcp.position)) {
            MapCriticalPoint p = map_point(plane, MapPointKind::bond, g.bonds[i].bcp);
            p.bond = i;
            p.name = mol.atoms[g.bonds[i].a].label + "-" + mol.atoms[g.bonds[i].b].label;
            map.points.push_back(p);
        }
    // These points belong to no entry of g.bonds, so they are marked on the map without name or
    // bond index and get no surface traces or bond path.
    for (const OtherBondPoint& o : g.other_bond_points)
        if (near(o.cp.position)) map.points.push_back(map_point(plane, MapPointKind::bond, o.cp));
    for (const CriticalPoint& r : g.rings)
        if (near(r.position)) map.points.push_back(map_point(plane, MapPointKind::ring, r));
    for (const CriticalPoint& r : g.cages)
        if (near(r.position)) map.points.push_back(map_point(plane, MapPointKind::cage, r));

    // The lines to trace: from each maximum at even angles, from each bcp both ways.
    struct Start {
        MapLineKind kind;
        std::string of;
        std::size_t bond;
        MapPoint from, first;  // `from` is drawn, the tracing starts at `first`
    };
    std::vector<Start> starts;
    // The gradient vanishes at a maximum and gives no direction there, so paths begin on a small
    // circle around it.
    const double radius = path_end_distance;
    for (const MapCriticalPoint& p : map.points) {
        if (p.kind != MapPointKind::nucleus && p.kind != MapPointKind::non_nuclear_maximum)
            continue;
        const std::string of = p.atom == no_index ? "NNA" : mol.atoms[p.atom].label;
        for (std::size_t k = 0; k < options.paths_per_nucleus; ++k) {
            // Dividing by the count leaves out the full turn, which would repeat the first path:
            // 24 paths stand 15 degrees apart, the last at 345.
            const double angle = 2.0 * std::numbers::pi * static_cast<double>(k) /
                                 static_cast<double>(options.paths_per_nucleus);
            starts.push_back(
                {MapLineKind::gradient_path,
                 of,
                 no_index,
                 p.at,
                 {p.at.x + radius * std::cos(angle), p.at.y + radius * std::sin(angle)}});
        }
    }
    for (std::size_t i = 0; i < g.bonds.size(); ++i) {
        const Bond& bond = g.bonds[i];
        if (!near(bond.bcp.position)) continue;
        const std::string of = mol.atoms[bond.a].label + "-" + mol.atoms[bond.b].label;
        const MapPoint at{plane.u_of(bond.bcp.position), plane.v_of(bond.bcp.position)};
        // A bond whose axis is nearly normal to the plane adds no traces here, but its bond path
        // is still added below.
        if (const auto two = surface_trace_starts(plane, bond.bcp, trace_offset))
            for (const MapPoint& first : *two)
                starts.push_back({MapLineKind::surface_trace, of, i, at, first});
    }
    InPlaneOptions follow;
    follow.step = options.step;
    // Lines stop once the density drops below the lowest contour level, or on leaving the grid's
    // own rectangle, which may be wider than the one requested.
    follow.floor = map.levels.front();
    follow.bounds = map.grid.extent;
    // Sized in advance so that each task writes only its own slot: no lock is needed, and the
    // order of lines doesn't depend on thread timing.
    std::vector<MapLine> traced(starts.size());
    parallel_for(starts.size(), options.threads, [&](std::size_t k) {
        const Start& s = starts[k];
        MapLine& line = traced[k];
        line.kind = s.kind;
        line.of = s.of;
        line.bond = s.bond;
        line.points = follow_in_plane(field, plane, s.first, -1.0, follow).points;
        // The tracer's first point is the offset start, so the maximum or bcp itself is put before
        // it to join the drawn line to its marker.
        line.points.insert(line.points.begin(), s.from);
    });

    // The bond paths in the plane, nucleus to nucleus through the bcp.
    for (std::size_t i = 0; i < g.bonds.size(); ++i) {
        const Bond& bond = g.bonds[i];
        // Only the bcp is tested against the plane; the path's other points are projected onto it
        // however far off they lie.
        if (!near(bond.bcp.position)) continue;
        MapLine line;
        line.kind = MapLineKind::bond_path;
        line.of = mol.atoms[bond.a].label + "-" + mol.atoms[bond.b].label;
        line.bond = i;
        const auto add = [&](const Vec3& x) {
            line.points.push_back({plane.u_of(x), plane.v_of(x)});
        };
        add(mol.atoms[bond.a].position);
        // The back half is stored outward from the bcp, so it is read in reverse to run from atom
        // a inward. The forward half then skips its first point, the bcp already added. With back
        // = {bcp, p1, p2} and forward = {bcp, q1} the line is a, p2, p1, bcp, q1, b.
        for (auto p = bond.back.rbegin(); p != bond.back.rend(); ++p) add(p->position);
        for (std::size_t k = 1; k < bond.forward.size(); ++k) add(bond.forward[k].position);
        add(mol.atoms[bond.b].position);
        map.lines.push_back(std::move(line));
    }
    // Puts the traced lines ahead of the bond paths, so the final order is gradient paths, surface
    // traces, bond paths. The points are moved rather than copied, and traced is not used
    // afterwards.
    map.lines.insert(map.lines.begin(), std::make_move_iterator(traced.begin()),
                     std::make_move_iterator(traced.end()));
    return map;
}

}  // namespace bondpath
