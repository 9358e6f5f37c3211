// The views of the flat picture of a molecular graph (graph.dat, bondprofile-plot --graph), and
// what the pictures and files of the graph share: the names of bonds and path ends, the bond
// paths as drawn, nucleus to nucleus, and which bonds are weak closed-shell contacts. A projection
// always loses one dimension; these views lose as little as they can of the bond paths' lengths and
// of the angles between bonds, and where one view cannot keep them, a second view at right angles
// shows the rest. Lengths in bohr.
#pragma once

#include <string>
#include <vector>

#include "bondpath/topology/graph.hpp"

namespace bondpath {

// "A-B": a bond as the tables, folders and pictures name it.
std::string bond_name(const Molecule& mol, const Bond& b);
// Where a path of another bond point ends: its nucleus's label, NNAk for the k-th non-nuclear
// maximum, "-" for no maximum.
std::string end_name(const MolecularGraph& g, const Molecule& mol, const PathEnd& end);

// A bond path whose bcp has rho below 0.05 e/bohr^3, a positive Laplacian and G/rho below 1
// (G known; else the first two decide): a closed-shell contact such as a hydrogen bond, drawn
// dashed; not an ionic or coordination bond such as Mg-O, whose G/rho is above 1.
bool weak_contact(const CriticalPoint& bcp);

// The path of bond b from nucleus a to nucleus b as traced (the back profile reversed, the
// forward profile), with both nuclei.
std::vector<Vec3> drawn_path(const Bond& b, const Molecule& mol);
// The two paths of another bond point joined into one line through it.
std::vector<Vec3> drawn_path(const OtherBondPoint& o);

// One flat view: positions are drawn at (dot(x - origin, u), dot(x - origin, v)).
struct FlatView {
    Vec3 u{}, v{};
};

struct FlatViews {
    Vec3 origin{};                // the centroid of the nuclei
    std::vector<FlatView> views;  // one, or two sharing v: the second turned 90 degrees about it
    // Of the first view: the smallest ratio of a bond path's drawn length to its length, and
    // the largest error of an angle between two bonds at a nucleus (degrees; angles wider
    // than 165 degrees, nearly straight, are not counted).
    double shortest_ratio = 1.0;
    double worst_angle_error = 0.0;
};

// A view keeps a bond when it draws the path at least this fraction of its length, an angle
// when it draws it within this many degrees.
inline constexpr double kept_length_ratio = 0.7;
inline constexpr double kept_angle_degrees = 15.0;

// The first view is the one whose most foreshortened bond path keeps the largest part of its
// length (ties: the larger sum of drawn path lengths); for a planar molecule that is its
// plane, with the axes of its largest spread. When that view foreshortens a path below
// kept_length_ratio or misdraws an angle by more than kept_angle_degrees, a second view
// follows, turned 90 degrees about the first one's vertical axis: of those, the one that
// draws best what the first draws worst (the paths' length ratios, the angles' planes
// turned toward the viewer).
FlatViews choose_flat_views(const MolecularGraph& g, const Molecule& mol);

}  // namespace bondpath
