// The plane map of three atoms: the grid of rho and its Laplacian over the plane through them,
// and what the molecular graph puts in that plane: its critical points within a small distance
// of it, the gradient paths that leave each nucleus in it at even angles, the two traces of the
// interatomic surface from each bond critical point in it, and the bond paths. Pictures and
// files are made from it elsewhere (map_svg, map_files); this only computes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "bondpath/maps/contours.hpp"
#include "bondpath/maps/plane.hpp"
#include "bondpath/maps/plane_paths.hpp"
#include "bondpath/topology/graph.hpp"

namespace bondpath {

// A critical point within this distance of the plane lies in it, for the map (bohr).
inline constexpr double in_plane_distance = 0.2;

struct MapOptions {
    // The rectangle of the map; none: the atoms in the plane with `margin` all round.
    std::optional<Extent> extent;
    double margin = 3.0;                            // bohr
    std::size_t resolution = 200;                   // grid nodes along the longer side
    std::vector<double> levels = default_levels();  // rho's; the Laplacian's are +- these
    std::size_t paths_per_nucleus = 24;             // gradient paths from each nucleus, 0: none
    double step = 0.05;                             // bohr between the points of every line
    unsigned threads = 0;                           // 0: every core
};

enum class MapLineKind { gradient_path, surface_trace, bond_path };

struct MapLine {
    MapLineKind kind = MapLineKind::gradient_path;
    std::string of;  // the nucleus ("O1"), or the bond ("O1-H2") of a trace or bond path
    std::size_t bond = no_index;  // into MolecularGraph::bonds, for traces and bond paths
    std::vector<MapPoint> points;
};

enum class MapPointKind { nucleus, non_nuclear_maximum, bond, ring, cage };

struct MapCriticalPoint {
    MapPointKind kind = MapPointKind::nucleus;
    std::size_t atom = no_index;  // of a nucleus
    std::size_t bond = no_index;  // of a bond's bcp: into MolecularGraph::bonds
    std::string name;             // the nucleus ("O1") or the bond ("O1-H2"); else empty
    Vec3 position{};              // bohr
    MapPoint at;                  // in the plane
    double height = 0.0;          // signed distance from the plane, bohr
    double rho = 0.0, laplacian = 0.0;
};

struct PlaneMap {
    std::size_t atoms[3] = {0, 0, 0};
    Plane plane;
    MapGrid grid;
    GridValues values;
    std::vector<double> levels;  // ascending, positive
    std::vector<std::size_t> atoms_in_plane;
    std::vector<MapCriticalPoint> points;
    std::vector<MapLine> lines;
};

// Throws std::invalid_argument, with a message for the user, for options out of range.
void check_map_options(const MapOptions& options);

// The map of the plane through atoms a, b and c (0-based) of `mol`, whose graph `g` is.
// The grid is evaluated with `density` in blocks, the lines with `field` (the same density,
// or a field around it). Throws std::invalid_argument for atoms that give no plane or options
// out of range (a message for the user).
PlaneMap make_plane_map(const wfn::OrbitalDensity& density, const DensityField& field,
                        const Molecule& mol, const MolecularGraph& g, std::size_t a, std::size_t b,
                        std::size_t c, const MapOptions& options);

// The two starting points of a bond critical point's surface traces, `offset` bohr either
// side of it along the line where its interatomic surface cuts the plane (the direction
// normal to its bond's curvature axis within the plane); none when that axis stands nearly
// normal to the plane.
std::optional<std::array<MapPoint, 2>> surface_trace_starts(const Plane& plane,
                                                            const CriticalPoint& bcp,
                                                            double offset);

}  // namespace bondpath
