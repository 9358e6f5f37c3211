// The molecular graph of a density: its critical points of all four kinds and the bond paths
// between nuclei. Newton-Raphson runs from seeds (the nuclei, the midpoints of atom pairs close
// enough for hydrogen bonds and weak contacts, the centroids of the rings of the graph and of
// pairs of rings), duplicates merge, and the two gradient paths of every bond critical point
// are followed up to the maxima where they end. A seeded search finds what its seeds lead to
// and no more: the Poincare-Hopf sum n - b + r - c (1 for a molecule) says when it missed one.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "critical_point.hpp"
#include "path.hpp"

namespace bondpath {

class Progress;

inline constexpr std::size_t no_index = std::numeric_limits<std::size_t>::max();

// A (3,-3) point: at a nucleus (within path_end_distance of it) or a non-nuclear maximum.
struct Maximum {
    CriticalPoint cp;
    std::size_t atom = no_index;  // the nucleus, or no_index for a non-nuclear maximum
};

// Where one gradient path up from a bond critical point ends: at a maximum (index into
// MolecularGraph::maxima) or nowhere that the search knows, with the reason.
struct PathEnd {
    std::size_t maximum = no_index;
    std::string failure;
};

// A bond: a (3,-1) point whose two gradient paths end at two different nuclei.
struct Bond {
    std::size_t a = 0, b = 0;  // the atoms, a < b
    CriticalPoint bcp;         // as the search between a and b alone finds it
    // The back and forward profiles of the bond's report as the tracer gives them: each from
    // the bcp, toward a and toward b.
    std::vector<PathPoint> back, forward;
    double gbl = 0.0;            // internuclear distance, bohr
    double bpl = 0.0;            // bond path length from nucleus to nucleus, bohr
    double h_star = 0.0;         // length of the line r_i + eps_i e1_i, bohr
    double h = 0.0;              // length of the line r_i + eps_i e2_i, bohr
    std::string report_problem;  // why no report can be written for it; empty when one can
};

// Any other (3,-1) point: its paths reach a non-nuclear maximum, the same nucleus twice, or
// no maximum, or the path tracer of the reports does not confirm the search's finding.
struct OtherBondPoint {
    CriticalPoint cp;
    PathEnd ends[2];
    std::vector<Vec3> trails[2];  // the two paths as followed, from the point outward
    std::string account;          // one plain sentence on what its paths reach
};

struct MolecularGraph {
    std::vector<Maximum> maxima;  // at the nuclei in atom order, then non-nuclear ones
    std::vector<Bond> bonds;      // by (a, b)
    std::vector<OtherBondPoint> other_bond_points;
    std::vector<CriticalPoint> rings;  // (3,+1)
    std::vector<CriticalPoint> cages;  // (3,+3)
    std::vector<std::string> notes;    // what the search could not settle, one sentence each

    std::size_t non_nuclear_maxima() const;
    std::size_t bond_points() const { return bonds.size() + other_bond_points.size(); }
    // n - b + r - c.
    long poincare_hopf_sum() const;
};

struct GraphOptions {
    double spacing = 0.05;  // bohr between the path points, as in the reports
    unsigned threads = 0;   // 0: one per core
    // A search near one place: seeds only within `radius` of `centre` (bohr), and no denser
    // net when the sum is not 1 (it need not be, for a part of a molecule). 0: everywhere.
    Vec3 centre{};
    double radius = 0.0;
    // Where the search says how far it has got (progress.hpp); nullptr: nowhere.
    Progress* progress = nullptr;
};

// Finds the graph. Throws std::invalid_argument for a spacing outside min..max_spacing.
MolecularGraph find_molecular_graph(const DensityField& field, const Molecule& mol,
                                    const GraphOptions& options);

// For a two-atom call whose search from the midpoint settles nothing (a NoBondPath that is
// not settled): the molecular graph near atoms a and b, seeded within half their distance
// and 4 bohr of their midpoint. Either their bond, as --all finds it (its paths traced with
// `spacing`), or the sentence that says what lies between them instead (a non-nuclear
// maximum, a ring or a cage point, or nothing) and what each of them is bonded to.
struct GraphBetween {
    std::optional<Bond> bond;
    std::string account;
};
GraphBetween graph_between(const DensityField& field, const Molecule& mol, std::size_t a,
                           std::size_t b, double spacing);

}  // namespace bondpath
