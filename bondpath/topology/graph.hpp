// The molecular graph of a density: its critical points of all four kinds and the bond paths
// between nuclei. Newton-Raphson runs from seeds that follow the density: the nuclei; the
// midpoints of the atom pairs within the reach of their van der Waals radii (and a margin), and
// of the pairs beyond it where the density at the midpoint is at least density_floor and either
// no third nucleus lies nearer the midpoint than they do (a Gabriel pair) or, within twice the
// reach, the density along the line between them falls to one valley and rises again; the pairs
// of each non-nuclear maximum found with the atoms; then, round by round, the centroids of the
// rings of the graph, of pairs of rings that share an edge, and the midpoints of nearby ring
// points. Duplicates merge, and the two gradient paths of every bond critical point are followed
// up to the maxima where they end. A seeded search finds what its seeds lead to and no more: the
// Poincare-Hopf sum n - b + r - c (1 for a molecule) says when it missed one, and then denser
// seeds follow (the centroids of the triangles of atoms in reach of each other and the
// midpoints of nearby bond points), and if the sum is still not 1, a net over the whole
// molecule where the density is at least density_floor. A sum of 1 is necessary, not
// sufficient.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "bondpath/topology/critical_point.hpp"
#include "bondpath/topology/path.hpp"

namespace bondpath {

class Progress;

// The density (e/bohr^3) below which the search seeds nothing: pairs of atoms beyond the
// reach of their van der Waals radii are seeded where the density between them is at least
// this, and so is the net that searches what is left over when the sum is not 1.
inline constexpr double density_floor = 1e-4;

// A (3,-3) point: at a nucleus (within path_end_distance of it) or a non-nuclear maximum.
struct Maximum {
    CriticalPoint cp;
    std::size_t atom = no_index;  // the nucleus, or no_index for a non-nuclear maximum
    // Of a non-nuclear maximum: the nuclei that bond points join it to, in the order found.
    std::vector<std::size_t> joined_atoms;
};

// The coarse ascent that tells where a bond point's paths end: fixed steps on the unit
// gradient, up to a length no path between neighbouring maxima comes near (bohr).
inline constexpr double ascent_step = 0.05;
inline constexpr int ascent_steps = 600;

// Why an ascent ended at no maximum.
enum class AscentStop {
    reached,       // it did end at a maximum
    flat,          // on a flat stretch of the density, where no maximum is found
    turned_round,  // it turned round, where no maximum is found
    stopped,       // its steps came out short, where no maximum is found
    too_long,      // no maximum within ascent_steps * ascent_step
};

// Where one gradient path up from a bond critical point ends: at a maximum (index into
// MolecularGraph::maxima) or nowhere that the search knows, and why.
struct PathEnd {
    std::size_t maximum = no_index;
    // The nucleus the path arrived at; set also when that nucleus has no maximum of its own.
    std::size_t atom = no_index;
    AscentStop stop = AscentStop::reached;
    Vec3 stopped_at{};  // where it stopped, but for too_long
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
    enum class Finding {
        ends,         // its paths end as `ends` say
        same_end,     // both its paths reach the same maximum
        second_bond,  // a second bond point of two nuclei that have their bond already
        unconfirmed,  // its paths reach two nuclei on the ascent, the tracer says otherwise
    };
    CriticalPoint cp;
    PathEnd ends[2];
    std::vector<Vec3> trails[2];  // the two paths as followed, from the point outward
    Finding finding = Finding::ends;
    std::string tracer_failure;  // the tracer's message, for `unconfirmed`
};

struct MolecularGraph {
    std::vector<Maximum> maxima;  // at the nuclei in atom order, then non-nuclear ones
    std::vector<Bond> bonds;      // by (a, b)
    std::vector<OtherBondPoint> other_bond_points;
    std::vector<CriticalPoint> rings;  // (3,+1)
    std::vector<CriticalPoint> cages;  // (3,+3)
    // The nuclei where the search found no maximum of the density (not counted in n).
    std::vector<std::size_t> atoms_without_maximum;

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
    // The denser seeds and the net over the whole molecule whatever the sum: a search of all
    // the space where the density is above density_floor, to check the seeded one (slow).
    bool net_always = false;
    // Where the search says how far it has got (progress.hpp); nullptr: nowhere.
    Progress* progress = nullptr;
};

// Finds the graph. Throws std::invalid_argument for a spacing outside min..max_spacing.
MolecularGraph find_molecular_graph(const DensityField& field, const Molecule& mol,
                                    const GraphOptions& options);

// For a two-atom call whose search from the midpoint gives no bond path (a NoBondPath): the
// molecular graph near atoms a and b, seeded within half their distance and 4 bohr of their
// midpoint. Either their bond, as --all finds it (its paths traced with `spacing`), or what
// lies between them instead (a non-nuclear maximum, a ring or a cage point, another bond's
// path, or nothing) and what each of them is bonded to. Atoms beyond the reach of their van
// der Waals radii are searched only where --all seeds them: across density that does not
// vanish, with no third nucleus between them.
struct GraphBetween {
    enum class Finding {
        bond,                 // their bond
        beyond_reach,         // `apart` exceeds `reach`, no density contact: no search made
        non_nuclear_maximum,  // at `at`
        ring,                 // a ring point at `at`
        cage,                 // a cage point at `at`
        crossing_bond,        // the path of bond crossing_a-crossing_b, its bcp at `at`
        nothing,
    };
    Finding finding = Finding::nothing;
    std::optional<Bond> bond;
    double apart = 0.0, reach = 0.0;  // bohr
    Vec3 at{};
    std::size_t crossing_a = no_index, crossing_b = no_index;
    std::vector<std::size_t> bonded_to_a, bonded_to_b;  // the atoms of their bonds
};
GraphBetween graph_between(const DensityField& field, const Molecule& mol, std::size_t a,
                           std::size_t b, double spacing);

}  // namespace bondpath
