// The seeds, Newton-Raphson toward a critical point of any kind, the coarse ascent that tells
// where a bond point's gradient paths end, the rings of the graph and the lengths along a bond
// path. Lengths in bohr, densities in e/bohr^3. Every search and every ascent has a bound on
// its steps; whatever hits a bound is reported, never dropped.
#include "bondpath/topology/graph.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "bondpath/topology/parallel.hpp"
#include "bondpath/topology/path_lengths.hpp"
#include "bondpath/topology/progress.hpp"
#include "text/units.hpp"

namespace bondpath {

namespace {

using text::units::angstrom_per_bohr;
using wfn::vdw_radius_angstrom;

// Pairs are seeded up to the sum of their van der Waals radii and this much more: bond paths
// of weak contacts reach a little beyond that sum.
constexpr double contact_margin = 0.5 / angstrom_per_bohr;  // bohr

// How far apart two atoms may be for a bond point to be sought between them: the sum of
// their van der Waals radii and the margin, in bohr.
double contact_reach(int z1, int z2) {
    return (vdw_radius_angstrom(z1) + vdw_radius_angstrom(z2)) / angstrom_per_bohr + contact_margin;
}

// How far from an atom a non-nuclear maximum may be for a bond point to be sought between
// them. The maximum has no element and so no radius of its own: it is given the atom's, as if
// a second atom of that element stood there: the reach is 2 r_vdW(atom) and the margin.
// Such maxima lie between bonded nuclei (Li2, a C-C triple bond in a small basis), within half
// a bond of the atoms they join, well inside that reach.
double non_nuclear_reach(int z) { return contact_reach(z, z); }

// Pairs beyond the reach are seeded up to this many times it where the density between them
// falls to one valley (density_contact); beyond that only the Gabriel pairs are.
constexpr double valley_reach_factor = 2.0;

// Beyond that reach a pair is still seeded where the density between them does not vanish
// and no third atom stands between them: no other nucleus lies nearer their midpoint than
// they do (the pairs of the Gabriel graph), or, within twice that reach, the density along the
// line between them falls to one minimum and rises again, as it does across a contact, with no
// third atom's density rising in between; and the density at their midpoint is at least
// density_floor.
constexpr int contact_profile_points = 16;
bool density_contact(const DensityField& field, const Molecule& mol, std::size_t i, std::size_t j) {
    const Vec3& pa = mol.atoms[i].position;
    const Vec3& pb = mol.atoms[j].position;
    const Vec3 mid = 0.5 * (pa + pb);
    const double half = 0.5 * distance(pa, pb);
    bool gabriel = true;
    for (std::size_t k = 0; k < mol.atoms.size() && gabriel; ++k)
        if (k != i && k != j && !mol.atoms[k].ghost && distance(mol.atoms[k].position, mid) < half)
            gabriel = false;
    if (!gabriel && 2.0 * half > valley_reach_factor * contact_reach(mol.atoms[i].atomic_number,
                                                                     mol.atoms[j].atomic_number))
        return false;
    if (!(field.evaluate_gradient(mid).rho >= density_floor)) return false;
    if (gabriel) return true;
    // Falling, then rising: a sign of the slope that turns from - to + once.
    int turns = 0;
    double previous = field.evaluate_gradient(pa).rho;
    bool falling = true;
    for (int k = 1; k <= contact_profile_points; ++k) {
        const double rho =
            field
                .evaluate_gradient(pa +
                                   (static_cast<double>(k) / contact_profile_points) * (pb - pa))
                .rho;
        const bool now_falling = rho < previous;
        if (now_falling != falling) {
            if (now_falling) return false;  // rising, then falling: a third atom's density
            ++turns;
            falling = false;
        }
        previous = rho;
    }
    return turns == 1;
}

// The Poincare-Hopf sum n - b + r - c of the counts of the four kinds: 1 for an isolated
// molecule whose critical points are all found. Necessary, not sufficient: a missed bond
// point and a missed ring point cancel.
long poincare_hopf(std::size_t maxima, std::size_t bond_points, std::size_t rings,
                   std::size_t cages) {
    return static_cast<long>(maxima) - static_cast<long>(bond_points) + static_cast<long>(rings) -
           static_cast<long>(cages);
}

// Two converged searches of one point agree to about 1e-9 bohr; distinct critical points of a
// molecule lie far further apart.
constexpr double merge_distance = 1e-4;
// Where the density is this thin the gradient vanishes without a critical point worth the
// name: the flat far field, where a search from an outer seed can end.
constexpr double negligible_rho = 1e-5;
constexpr double max_newton_step = 0.25;
constexpr int max_newton_steps = 100;
// The searches converge when |grad rho| falls below this (e/bohr^4, times the density where
// that exceeds 1), and count as stalled once it stops falling below the stall floor: the
// points then lie within rounding of the exact ones.
constexpr double graph_tolerance = 1e-10;
constexpr double stall_floor = 1e-9;
// Rings of the graph are sought up to this many nodes: larger cycles of bond paths (crown
// ethers, macrocycles) are not rings whose centroid lies near their ring point.
constexpr std::size_t max_ring_size = 12;
constexpr std::size_t max_seeds_per_round = 20000;
// A bound on the rounds of seeds after the first. Each round seeds from what the last one
// found (the centroids of new cycles, the cages between new rings, the pairs of new non-nuclear
// maxima), or, when that gives nothing and the sum is not 1, the denser seeds and then the
// net take a round each: a ring found in one round gives the cage seeds of the next, so a few
// rounds are needed, and eight leave room to spare.
constexpr int max_search_rounds = 8;

// How far a seed's search may go from it (bohr). At a nucleus: as far as its own maximum may
// lie (molecule.hpp). At the midpoint of a pair: half their distance and a slack, for a bond
// point off the midpoint of a polar or bent bond (the atom pairs search as the two-atom call
// does, search_between, whose limits are its own; the slack bounds the pairs of a non-nuclear
// maximum). At the centroid of a ring, of two rings or of three atoms, and between two ring
// or bond points: their spread and a slack, for a puckered ring whose point lies off its
// centroid.
constexpr double nucleus_seed_reach = nuclear_attractor_radius;
constexpr double pair_seed_slack = 1.5;
constexpr double ring_seed_slack = 1.0;
// A cage point lies between the ring points of its faces, a ring point between the bond
// points around its ring. Pairs of them are seeded up to these distances apart (bohr): the
// faces of a cage and the bonds around a ring of second-row atoms lie within them, and the
// many pairs further apart seldom have a point between them.
constexpr double ring_pair_distance = 6.0;
constexpr double bond_point_pair_distance = 4.0;
// The graph's bond point and the two-atom call's search between the same atoms found one
// point when they lie this close (bohr): both converge to about 1e-9 bohr, and a second bond
// point of the pair lies far further away.
constexpr double same_point_distance = 1e-6;
// The net of the search of what is left over: at most this many points an atom (and in all),
// none closer than the least spacing, over the nuclei's box and this margin.
constexpr std::size_t max_net_points_per_atom = 2000;
constexpr std::size_t max_net_points = 200000;
constexpr double least_net_spacing = 0.35;  // bohr
constexpr double net_margin = 3.0;          // bohr
// A box long and thin has more points than its volume says: the spacing widens by this
// factor, at most this many times, until they are few enough.
constexpr double net_widening = 1.05;
constexpr int max_net_widenings = 400;
// A net point's search reaches two net spacings and this much (bohr): the critical point
// near which the gradient has its least value on the net lies within a cell or two of it.
constexpr double net_seed_slack = 0.5;

// The coarse ascent leaves a bond point this far along +-e3 (bohr) before its first gradient
// step: at the point itself the gradient vanishes, and this close the density is still the
// quadratic of the point's Hessian, whose gradient runs along e3.
constexpr double first_ascent_step = 0.02;
// A step of the ascent shorter than this part of ascent_step sits astride a maximum.
constexpr double short_step_fraction = 0.25;
// Where an ascent stops, the maximum it has come to lies within a few of its steps: its
// search goes no further than this (bohr).
constexpr double settle_reach = 1.0;

// The limits of the graph's search from a seed toward the nearest critical point of any
// kind: steps in the Hessian's eigenvector frame, clipped to 0.25 bohr, at most 100 of them,
// within `reach` of the seed; the point of the lowest gradient, converged below
// graph_tolerance.
NewtonLimits graph_limits(const Vec3& seed, double reach) {
    NewtonLimits limits;
    limits.step = NewtonStep::eigen_frame;
    limits.max_step = max_newton_step;
    limits.max_steps = max_newton_steps;
    limits.anchor = seed;
    limits.reach = reach;
    limits.tolerance = graph_tolerance;
    limits.scaled_tolerance = true;
    limits.count_stalls_below = stall_floor;
    limits.keep_best = true;
    return limits;
}

// A search's point as the graph takes it, with its G: nothing when the search did not
// converge, or ended where the density is negligible or the point degenerate.
std::optional<CriticalPoint> accepted(const DensityField& field, const NewtonResult& r) {
    if (!r.converged || !(r.property.rho >= negligible_rho) || r.kind == CriticalKind::degenerate)
        return std::nullopt;
    CriticalPoint cp{r.position, r.property, r.eigen, r.iterations};
    cp.property.kinetic = field.evaluate_with_kinetic(r.position).kinetic;
    return cp;
}

struct Seed {
    Vec3 position;
    double reach;
    // The two atoms of a midpoint seed: its search is the bond point search between them.
    std::size_t a = no_index, b = no_index;
};

// Where a coarse ascent from a bond point ends.
struct Ascent {
    std::size_t atom = no_index;               // at this nucleus
    std::optional<CriticalPoint> non_nuclear;  // at this non-nuclear maximum
    std::vector<Vec3> trail;
    AscentStop stop = AscentStop::reached;
    Vec3 stopped_at{};
};

// Follows the gradient up from the bond point along sign * e3 until it comes within
// path_end_distance of a nucleus or of a known non-nuclear maximum, or turns round at a
// maximum of its own (then Newton-Raphson finds that one).
Ascent ascend(const DensityField& field, const Molecule& mol,
              const std::vector<CriticalPoint>& known_maxima, const CriticalPoint& bcp,
              double sign) {
    Ascent out;
    const Vec3 e3 = sign * bcp.eigen.vectors[2];
    Vec3 x = bcp.position + first_ascent_step * e3;
    out.trail = {bcp.position, x};
    Vec3 previous = e3;
    bool flat = false;
    const auto direction = [&](const Vec3& y) {
        const std::optional<Vec3> u = unit_gradient(field, y);
        if (!u) flat = true;
        return u.value_or(previous);
    };
    const auto settle = [&](AscentStop how) {
        const SettledMaximum m = settle_at_maximum(field, mol, x, graph_limits(x, settle_reach));
        const std::optional<CriticalPoint> cp = accepted(field, m.search);
        if (cp && m.found) {
            out.atom = m.atom;
            if (out.atom == no_index) out.non_nuclear = *cp;
        } else {
            out.stop = how;
            out.stopped_at = x;
        }
        return out;
    };
    for (int i = 0; i < ascent_steps; ++i) {
        out.atom = arrived_at_nucleus(mol, x);
        if (out.atom != no_index) return out;
        for (const CriticalPoint& m : known_maxima)
            if (distance(x, m.position) < path_end_distance) {
                out.atom = atom_of_maximum(mol, m.position);
                if (out.atom == no_index) out.non_nuclear = m;
                return out;
            }
        const Vec3 k1 = direction(x);
        if (flat) return settle(AscentStop::flat);
        if (dot(k1, previous) < 0.0) return settle(AscentStop::turned_round);
        const Vec3 k2 = direction(x + (0.5 * ascent_step) * k1);
        const Vec3 k3 = direction(x + (0.5 * ascent_step) * k2);
        const Vec3 k4 = direction(x + ascent_step * k3);
        if (flat) return settle(AscentStop::flat);
        const Vec3 step = (ascent_step / 6.0) * (k1 + 2.0 * k2 + 2.0 * k3 + k4);
        // Astride a maximum the stages point both ways and the step comes out short: the
        // ascent has arrived there, though k1 alone has not turned round.
        if (norm(step) < short_step_fraction * ascent_step) return settle(AscentStop::stopped);
        x = x + step;
        previous = k1;
        out.trail.push_back(x);
    }
    out.stop = AscentStop::too_long;
    return out;
}

// A bond point and what its two paths reach, in the builder's own node numbering: atoms
// first, then the non-nuclear maxima found so far.
struct BondPointEnds {
    CriticalPoint cp;
    std::size_t node[2] = {no_index, no_index};
    AscentStop stop[2] = {AscentStop::reached, AscentStop::reached};
    Vec3 stopped_at[2]{};
    std::vector<Vec3> trails[2];
};

struct BondAttempt {
    bool ok = false;
    Bond bond;
    std::string failure;
};

// The bond of atoms a and b at the graph's bond point `searched`, its paths traced. `between` is
// the search from the midpoint of a and b (search_between) when a seed has run it; else it
// runs here. The row and the report must describe one point: the one the two-atom call
// finds, which that search gives.
BondAttempt attempt_bond(const DensityField& field, const Molecule& mol, std::size_t a,
                         std::size_t b, const CriticalPoint& searched, const NewtonResult* between,
                         double spacing) {
    BondAttempt out;
    Bond& bond = out.bond;
    bond.a = a;
    bond.b = b;
    bond.bcp = searched;
    // Where the search from the midpoint gives no bond path of a and b (it settles nothing,
    // finds a point of another kind, or a bond point whose paths reach other atoms), the
    // two-atom call takes the graph's point (graph_between), and so does this row.
    try {
        const CriticalPoint alone = judged_bond_point(
            field, mol, a, b, between != nullptr ? *between : search_between(field, mol, a, b));
        if (distance(alone.position, searched.position) <= same_point_distance) {
            bond.bcp = alone;
        } else {
            // A second bond point whose paths also reach a and b: the two-atom call reports
            // that one, so this row cannot be its report.
            const auto ignore = [](const PathPoint&) {};
            trace_bond_path(field, mol, alone, a, b, a, spacing, ignore);
            trace_bond_path(field, mol, alone, a, b, b, spacing, ignore);
            bond.report_problem = "the search between " + mol.atoms[a].label + " and " +
                                  mol.atoms[b].label +
                                  " alone, from their midpoint, finds another bond critical "
                                  "point, at " +
                                  where(alone.position);
        }
    } catch (const NoBondPath&) {
    }
    try {
        trace_bond_path(field, mol, bond.bcp, a, b, a, spacing,
                        [&](const PathPoint& p) { bond.back.push_back(p); });
        trace_bond_path(field, mol, bond.bcp, a, b, b, spacing,
                        [&](const PathPoint& p) { bond.forward.push_back(p); });
    } catch (const std::runtime_error& e) {
        out.failure = e.what();
        return out;
    }
    // The whole path from the point nearest a, through the bcp, to the one nearest b.
    std::vector<PathPoint> path(bond.back.rbegin(), bond.back.rend());
    path.insert(path.end(), bond.forward.begin() + 1, bond.forward.end());
    const Vec3& pa = mol.atoms[a].position;
    const Vec3& pb = mol.atoms[b].position;
    bond.gbl = distance(pa, pb);
    const PathLengths lengths = path_lengths(path, bond.back.size() - 1, bond.bcp.eigen, pa, pb);
    bond.bpl = lengths.bpl;
    bond.h_star = lengths.h_star;
    bond.h = lengths.h;
    out.ok = true;
    return out;
}

class GraphBuilder {
  public:
    GraphBuilder(const DensityField& field, const Molecule& mol, const GraphOptions& options)
        : field_(field), mol_(mol), options_(options) {}

    MolecularGraph build() {
        std::vector<Seed> seeds;
        for (const Atom& atom : mol_.atoms) seeds.push_back({atom.position, nucleus_seed_reach});
        std::vector<std::pair<std::size_t, std::size_t>> pairs, further;
        for (std::size_t i = 0; i < mol_.atoms.size(); ++i)
            for (std::size_t j = i + 1; j < mol_.atoms.size(); ++j) {
                const Atom& p = mol_.atoms[i];
                const Atom& q = mol_.atoms[j];
                if (distance(p.position, q.position) <=
                    contact_reach(p.atomic_number, q.atomic_number))
                    pairs.emplace_back(i, j);
                else if (within_radius(0.5 * (p.position + q.position)))
                    further.emplace_back(i, j);
            }
        std::vector<char> in_contact(further.size(), 0);
        parallel_for(further.size(), options_.threads, [&](std::size_t k) {
            in_contact[k] = density_contact(field_, mol_, further[k].first, further[k].second);
        });
        for (std::size_t k = 0; k < further.size(); ++k)
            if (in_contact[k]) pairs.push_back(further[k]);
        std::sort(pairs.begin(), pairs.end());
        for (const auto& [i, j] : pairs) {
            const Vec3& p = mol_.atoms[i].position;
            const Vec3& q = mol_.atoms[j].position;
            seeds.push_back({0.5 * (p + q), 0.5 * distance(p, q) + pair_seed_slack, i, j});
        }
        search(seeds);
        // Rings close where the graph has cycles and cages where rings meet; a missing point
        // shows in the Poincare-Hopf sum, and then a denser net of seeds follows, and if the
        // sum is still not 1, a search of all the space where the density does not vanish.
        bool dense_done = options_.radius > 0.0;
        bool net_done = dense_done && !options_.net_always;
        for (int round = 0; round < max_search_rounds; ++round) {
            std::vector<Seed> more = ring_and_cage_seeds();
            if (more.empty()) {
                if ((sum() == 1 && !options_.net_always) || (dense_done && net_done)) break;
                if (!dense_done) {
                    more = dense_seeds();
                    dense_done = true;
                } else {
                    more = net_seeds();
                    net_done = true;
                }
            }
            search(more);
        }
        return finish();
    }

  private:
    long sum() const {
        const auto nuclear = std::count_if(nuclear_.begin(), nuclear_.end(),
                                           [](const auto& m) { return m.has_value(); });
        return poincare_hopf(static_cast<std::size_t>(nuclear) + non_nuclear_.size(),
                             bond_points_.size(), rings_.size(), cages_.size());
    }

    bool within_radius(const Vec3& x) const {
        return options_.radius <= 0.0 || distance(x, options_.centre) <= options_.radius;
    }

    // The search of what is left over: a net of points over the nuclei's box and a margin,
    // where the density is at least density_floor, each a seed where the gradient is smaller
    // than at its six neighbours (near a critical point it falls to zero; elsewhere its norm
    // has no minimum on a net this fine). The density's gradient alone is evaluated there.
    std::vector<Seed> net_seeds() const {
        if (mol_.atoms.empty()) return {};
        Vec3 low{}, high{};
        for (int k = 0; k < 3; ++k) {
            low[k] = high[k] = mol_.atoms.front().position[k];
            for (const Atom& atom : mol_.atoms) {
                low[k] = std::min(low[k], atom.position[k]);
                high[k] = std::max(high[k], atom.position[k]);
            }
            low[k] -= net_margin;
            high[k] += net_margin;
        }
        const double volume = (high[0] - low[0]) * (high[1] - low[1]) * (high[2] - low[2]);
        const std::size_t points =
            std::min(max_net_points, max_net_points_per_atom * mol_.atoms.size());
        double h = std::max(least_net_spacing, std::cbrt(volume / static_cast<double>(points)));
        std::size_t n[3];
        const auto count = [&] {
            for (int k = 0; k < 3; ++k)
                n[k] = static_cast<std::size_t>(std::floor((high[k] - low[k]) / h)) + 1;
            return static_cast<double>(n[0]) * static_cast<double>(n[1]) *
                   static_cast<double>(n[2]);
        };
        for (int widen = 0; widen < max_net_widenings && count() > static_cast<double>(points);
             ++widen)
            h *= net_widening;
        if (count() > static_cast<double>(points)) return {};
        const auto point = [&](std::size_t i, std::size_t j, std::size_t k) {
            return Vec3{low[0] + h * static_cast<double>(i), low[1] + h * static_cast<double>(j),
                        low[2] + h * static_cast<double>(k)};
        };
        // |grad rho|^2 at every point, infinity where the density is below the floor.
        std::vector<double> g2(n[0] * n[1] * n[2]);
        const auto at = [&](std::size_t i, std::size_t j, std::size_t k) {
            return (i * n[1] + j) * n[2] + k;
        };
        Progress* progress = options_.progress;
        if (progress != nullptr) progress->begin("critical points, net", n[0], false);
        parallel_for(n[0], options_.threads, [&](std::size_t i) {
            for (std::size_t j = 0; j < n[1]; ++j)
                for (std::size_t k = 0; k < n[2]; ++k) {
                    const DensityPoint p = field_.evaluate_gradient(point(i, j, k));
                    g2[at(i, j, k)] = p.rho >= density_floor
                                          ? dot(p.gradient, p.gradient)
                                          : std::numeric_limits<double>::infinity();
                }
            if (progress != nullptr) progress->advance();
        });
        std::vector<Seed> out;
        for (std::size_t i = 1; i + 1 < n[0]; ++i)
            for (std::size_t j = 1; j + 1 < n[1]; ++j)
                for (std::size_t k = 1; k + 1 < n[2]; ++k) {
                    const double v = g2[at(i, j, k)];
                    if (!std::isfinite(v)) continue;
                    if (v < g2[at(i - 1, j, k)] && v <= g2[at(i + 1, j, k)] &&
                        v < g2[at(i, j - 1, k)] && v <= g2[at(i, j + 1, k)] &&
                        v < g2[at(i, j, k - 1)] && v <= g2[at(i, j, k + 1)])
                        out.push_back({point(i, j, k), 2.0 * h + net_seed_slack});
                }
        if (out.size() > max_seeds_per_round) out.resize(max_seeds_per_round);
        return out;
    }

    std::size_t node_count() const { return mol_.atoms.size() + non_nuclear_.size(); }
    Vec3 node_position(std::size_t node) const {
        return node < mol_.atoms.size() ? mol_.atoms[node].position
                                        : non_nuclear_[node - mol_.atoms.size()].position;
    }

    bool known(const Vec3& x) const {
        const auto near = [&](const std::vector<CriticalPoint>& list) {
            return std::any_of(list.begin(), list.end(), [&](const CriticalPoint& cp) {
                return distance(cp.position, x) < merge_distance;
            });
        };
        if (near(non_nuclear_) || near(rings_) || near(cages_)) return true;
        for (const BondPointEnds& c : bond_points_)
            if (distance(c.cp.position, x) < merge_distance) return true;
        for (const std::optional<CriticalPoint>& m : nuclear_)
            if (m && distance(m->position, x) < merge_distance) return true;
        return false;
    }

    // Newton-Raphson from every seed in parallel, merged in seed order; then the new bond
    // points are classified and the new bonds traced, also in parallel.
    void search(std::vector<Seed> seeds) {
        if (nuclear_.empty()) nuclear_.resize(mol_.atoms.size());
        if (options_.radius > 0.0)
            seeds.erase(std::remove_if(seeds.begin(), seeds.end(),
                                       [&](const Seed& s) {
                                           return distance(s.position, options_.centre) >
                                                  options_.radius;
                                       }),
                        seeds.end());
        std::vector<std::optional<CriticalPoint>> found(seeds.size());
        std::vector<NewtonResult> searched(seeds.size());
        Progress* progress = options_.progress;
        if (progress != nullptr) progress->begin("critical points, seeds", seeds.size(), false);
        parallel_for(seeds.size(), options_.threads, [&](std::size_t i) {
            const Seed& seed = seeds[i];
            searched[i] =
                seed.a == no_index
                    ? newton_search(field_, seed.position, graph_limits(seed.position, seed.reach))
                    : search_between(field_, mol_, seed.a, seed.b);
            found[i] = accepted(field_, searched[i]);
            if (progress != nullptr) progress->advance();
        });
        for (std::size_t i = 0; i < seeds.size(); ++i)
            if (seeds[i].a != no_index)
                between_.emplace(std::make_pair(seeds[i].a, seeds[i].b), searched[i]);
        const std::size_t first_new_bond_point = bond_points_.size();
        for (const std::optional<CriticalPoint>& cp : found) {
            if (!cp || known(cp->position)) continue;
            switch (kind_of(cp->eigen)) {
                case CriticalKind::maximum:
                    add_maximum(*cp);
                    break;
                case CriticalKind::bond: {
                    BondPointEnds c;
                    c.cp = *cp;
                    bond_points_.push_back(std::move(c));
                    break;
                }
                case CriticalKind::ring:
                    rings_.push_back(*cp);
                    break;
                default:
                    cages_.push_back(*cp);
                    break;
            }
        }
        classify(first_new_bond_point);
    }

    void add_maximum(const CriticalPoint& cp) {
        const std::size_t atom = atom_of_maximum(mol_, cp.position);
        if (atom == no_index)
            non_nuclear_.push_back(cp);
        else if (!nuclear_[atom])
            nuclear_[atom] = cp;
    }

    std::size_t node_of(const Ascent& a) {
        if (a.atom != no_index) return a.atom;
        if (!a.non_nuclear) return no_index;
        for (std::size_t k = 0; k < non_nuclear_.size(); ++k)
            if (distance(non_nuclear_[k].position, a.non_nuclear->position) < merge_distance)
                return mol_.atoms.size() + k;
        non_nuclear_.push_back(*a.non_nuclear);
        return mol_.atoms.size() + non_nuclear_.size() - 1;
    }

    void classify(std::size_t first) {
        const std::size_t count = bond_points_.size() - first;
        std::vector<Ascent> ascents(2 * count);
        // Maxima found so far, the nuclei's own too: a hydrogen's may lie off its nucleus.
        std::vector<CriticalPoint> known_maxima = non_nuclear_;
        for (const std::optional<CriticalPoint>& m : nuclear_)
            if (m) known_maxima.push_back(*m);
        Progress* progress = options_.progress;
        if (progress != nullptr) progress->begin("critical points, paths up", 2 * count, false);
        parallel_for(2 * count, options_.threads, [&](std::size_t i) {
            ascents[i] = ascend(field_, mol_, known_maxima, bond_points_[first + i / 2].cp,
                                i % 2 == 0 ? 1.0 : -1.0);
            if (progress != nullptr) progress->advance();
        });
        std::vector<std::size_t> candidates;
        for (std::size_t k = 0; k < count; ++k) {
            BondPointEnds& c = bond_points_[first + k];
            for (int s = 0; s < 2; ++s) {
                Ascent& a = ascents[2 * k + static_cast<std::size_t>(s)];
                c.node[s] = node_of(a);
                c.stop[s] = a.stop;
                c.stopped_at[s] = a.stopped_at;
                c.trails[s] = std::move(a.trail);
            }
            if (c.node[0] < mol_.atoms.size() && c.node[1] < mol_.atoms.size() &&
                c.node[0] != c.node[1])
                candidates.push_back(first + k);
        }
        std::vector<BondAttempt> attempts(candidates.size());
        if (progress != nullptr && !candidates.empty())
            progress->begin("bonds traced", candidates.size(), true);
        parallel_for(candidates.size(), options_.threads, [&](std::size_t i) {
            const BondPointEnds& c = bond_points_[candidates[i]];
            const std::pair<std::size_t, std::size_t> pair = std::minmax(c.node[0], c.node[1]);
            const auto seeded = between_.find(pair);
            attempts[i] = attempt_bond(field_, mol_, pair.first, pair.second, c.cp,
                                       seeded == between_.end() ? nullptr : &seeded->second,
                                       options_.spacing);
            if (progress != nullptr) progress->advance();
        });
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (attempts[i].ok)
                bonds_[candidates[i]] = std::move(attempts[i].bond);
            else
                unconfirmed_[candidates[i]] = attempts[i].failure;
        }
    }

    // Edges of the graph: bond points whose two paths end at two different maxima.
    std::vector<std::pair<std::size_t, std::size_t>> edges() const {
        std::vector<std::pair<std::size_t, std::size_t>> out;
        for (const BondPointEnds& c : bond_points_)
            if (c.node[0] != no_index && c.node[1] != no_index && c.node[0] != c.node[1])
                out.emplace_back(std::min(c.node[0], c.node[1]), std::max(c.node[0], c.node[1]));
        return out;
    }

    // The smallest cycle through each edge (breadth-first from one end to the other without
    // the edge itself), as its sorted nodes.
    std::vector<std::vector<std::size_t>> cycles() const {
        const auto list = edges();
        std::vector<std::vector<std::size_t>> next(node_count());
        for (const auto& [u, v] : list) {
            next[u].push_back(v);
            next[v].push_back(u);
        }
        std::set<std::vector<std::size_t>> seen;
        std::vector<std::vector<std::size_t>> out;
        for (const auto& [u, v] : list) {
            std::vector<std::size_t> parent(node_count(), no_index), depth(node_count(), 0);
            std::deque<std::size_t> queue{u};
            parent[u] = u;
            while (!queue.empty() && parent[v] == no_index) {
                const std::size_t x = queue.front();
                queue.pop_front();
                if (depth[x] + 1 >= max_ring_size) continue;
                for (std::size_t y : next[x]) {
                    if (parent[y] != no_index || (x == u && y == v)) continue;
                    parent[y] = x;
                    depth[y] = depth[x] + 1;
                    queue.push_back(y);
                }
            }
            if (parent[v] == no_index) continue;
            std::vector<std::size_t> ring;
            for (std::size_t x = v; x != u; x = parent[x]) ring.push_back(x);
            ring.push_back(u);
            std::sort(ring.begin(), ring.end());
            if (ring.size() >= 3 && seen.insert(ring).second) out.push_back(ring);
        }
        return out;
    }

    Vec3 centroid(const std::vector<std::size_t>& nodes) const {
        Vec3 sum{};
        for (std::size_t n : nodes) sum = sum + node_position(n);
        return (1.0 / static_cast<double>(nodes.size())) * sum;
    }

    double spread(const std::vector<std::size_t>& nodes, const Vec3& centre) const {
        double r = 0.0;
        for (std::size_t n : nodes) r = std::max(r, distance(node_position(n), centre));
        return r;
    }

    // Seeds not tried before: the pairs of new non-nuclear maxima, ring centroids, the centroids of
    // two rings that share an edge, and the midpoints of two nearby ring points.
    std::vector<Seed> ring_and_cage_seeds() {
        std::vector<Seed> out;
        // A non-nuclear maximum is bonded like an atom: its pairs are seeded as the atoms'.
        for (; nna_seeded_ < non_nuclear_.size(); ++nna_seeded_)
            for (const Atom& atom : mol_.atoms) {
                const Vec3& m = non_nuclear_[nna_seeded_].position;
                const double d = distance(m, atom.position);
                if (d <= non_nuclear_reach(atom.atomic_number))
                    out.push_back({0.5 * (m + atom.position), 0.5 * d + pair_seed_slack});
            }
        const auto rings = cycles();
        for (std::size_t i = 0; i < rings.size(); ++i) {
            if (!tried_rings_.insert(rings[i]).second) continue;
            const Vec3 c = centroid(rings[i]);
            out.push_back({c, spread(rings[i], c) + ring_seed_slack});
        }
        for (std::size_t i = 0; i < rings.size(); ++i)
            for (std::size_t j = i + 1; j < rings.size(); ++j) {
                std::vector<std::size_t> shared;
                std::set_intersection(rings[i].begin(), rings[i].end(), rings[j].begin(),
                                      rings[j].end(), std::back_inserter(shared));
                if (shared.size() < 2) continue;
                std::vector<std::size_t> both;
                std::set_union(rings[i].begin(), rings[i].end(), rings[j].begin(), rings[j].end(),
                               std::back_inserter(both));
                if (!tried_cages_.insert(both).second) continue;
                const Vec3 c = centroid(both);
                out.push_back({c, spread(both, c) + ring_seed_slack});
            }
        for (std::size_t i = 0; i < rings_.size(); ++i)
            for (std::size_t j = i + 1; j < rings_.size(); ++j) {
                const double d = distance(rings_[i].position, rings_[j].position);
                if (d > ring_pair_distance || !tried_ring_pairs_.insert({i, j}).second) continue;
                out.push_back(
                    {0.5 * (rings_[i].position + rings_[j].position), 0.5 * d + ring_seed_slack});
            }
        if (out.size() > max_seeds_per_round) out.resize(max_seeds_per_round);
        return out;
    }

    // When the sum is off: the centroids of all triangles of atoms within contact of each
    // other and the midpoints of nearby bond points.
    std::vector<Seed> dense_seeds() const {
        std::vector<Seed> out;
        const std::size_t n = mol_.atoms.size();
        const auto close = [&](std::size_t i, std::size_t j) {
            const Atom& p = mol_.atoms[i];
            const Atom& q = mol_.atoms[j];
            return distance(p.position, q.position) <=
                   contact_reach(p.atomic_number, q.atomic_number);
        };
        for (std::size_t i = 0; i < n && out.size() < max_seeds_per_round; ++i)
            for (std::size_t j = i + 1; j < n; ++j) {
                if (!close(i, j)) continue;
                for (std::size_t k = j + 1; k < n; ++k)
                    if (close(i, k) && close(j, k)) {
                        const std::vector<std::size_t> tri{i, j, k};
                        const Vec3 c = centroid(tri);
                        out.push_back({c, spread(tri, c) + ring_seed_slack});
                    }
            }
        for (std::size_t i = 0; i < bond_points_.size(); ++i)
            for (std::size_t j = i + 1; j < bond_points_.size(); ++j) {
                const double d = distance(bond_points_[i].cp.position, bond_points_[j].cp.position);
                if (d <= bond_point_pair_distance)
                    out.push_back(
                        {0.5 * (bond_points_[i].cp.position + bond_points_[j].cp.position),
                         0.5 * d + ring_seed_slack});
            }
        if (out.size() > max_seeds_per_round) out.resize(max_seeds_per_round);
        return out;
    }

    MolecularGraph finish() {
        MolecularGraph g;
        const std::size_t n = mol_.atoms.size();
        std::vector<std::size_t> index_of_node(node_count(), no_index);
        for (std::size_t i = 0; i < n; ++i) {
            if (nuclear_[i]) {
                index_of_node[i] = g.maxima.size();
                g.maxima.push_back({*nuclear_[i], i, {}});
            } else if (!mol_.atoms[i].ghost) {  // a ghost atom has no nucleus to miss
                g.atoms_without_maximum.push_back(i);
            }
        }
        for (std::size_t k = 0; k < non_nuclear_.size(); ++k) {
            index_of_node[n + k] = g.maxima.size();
            Maximum m{non_nuclear_[k], no_index, {}};
            // A non-nuclear maximum stands between the nuclei it is joined to.
            for (const BondPointEnds& c : bond_points_)
                for (int s = 0; s < 2; ++s)
                    if (c.node[s] == n + k && c.node[1 - s] != no_index && c.node[1 - s] < n)
                        m.joined_atoms.push_back(c.node[1 - s]);
            g.maxima.push_back(std::move(m));
        }
        std::map<std::pair<std::size_t, std::size_t>, std::size_t> bonded;
        for (std::size_t i = 0; i < bond_points_.size(); ++i) {
            const BondPointEnds& c = bond_points_[i];
            auto bond = bonds_.find(i);
            if (bond != bonds_.end() &&
                bonded.emplace(std::make_pair(bond->second.a, bond->second.b), i).second) {
                g.bonds.push_back(std::move(bond->second));
                continue;
            }
            OtherBondPoint other;
            other.cp = c.cp;
            for (int s = 0; s < 2; ++s) {
                PathEnd& end = other.ends[s];
                end.maximum = c.node[s] == no_index ? no_index : index_of_node[c.node[s]];
                end.atom = c.node[s] < n ? c.node[s] : no_index;
                end.stop = c.stop[s];
                end.stopped_at = c.stopped_at[s];
                other.trails[s] = c.trails[s];
            }
            using Finding = OtherBondPoint::Finding;
            if (bond != bonds_.end())
                other.finding = Finding::second_bond;
            else if (auto u = unconfirmed_.find(i); u != unconfirmed_.end()) {
                other.finding = Finding::unconfirmed;
                other.tracer_failure = u->second;
            } else if (c.node[0] != no_index && c.node[0] == c.node[1])
                other.finding = Finding::same_end;
            g.other_bond_points.push_back(std::move(other));
        }
        std::sort(g.bonds.begin(), g.bonds.end(), [](const Bond& x, const Bond& y) {
            return std::make_pair(x.a, x.b) < std::make_pair(y.a, y.b);
        });
        g.rings = rings_;
        g.cages = cages_;
        return g;
    }

    const DensityField& field_;
    const Molecule& mol_;
    const GraphOptions& options_;
    std::vector<std::optional<CriticalPoint>> nuclear_;
    std::vector<CriticalPoint> non_nuclear_;
    std::vector<BondPointEnds> bond_points_;
    std::map<std::size_t, Bond> bonds_;               // by bond point
    std::map<std::size_t, std::string> unconfirmed_;  // by bond point
    // The searches from the midpoints of atom pairs, by (a, b), a < b.
    std::map<std::pair<std::size_t, std::size_t>, NewtonResult> between_;
    std::vector<CriticalPoint> rings_, cages_;
    std::set<std::vector<std::size_t>> tried_rings_, tried_cages_;
    std::set<std::pair<std::size_t, std::size_t>> tried_ring_pairs_;
    std::size_t nna_seeded_ = 0;
};

}  // namespace

std::size_t MolecularGraph::non_nuclear_maxima() const {
    return static_cast<std::size_t>(std::count_if(
        maxima.begin(), maxima.end(), [](const Maximum& m) { return m.atom == no_index; }));
}

long MolecularGraph::poincare_hopf_sum() const {
    return poincare_hopf(maxima.size(), bond_points(), rings.size(), cages.size());
}

MolecularGraph find_molecular_graph(const DensityField& field, const Molecule& mol,
                                    const GraphOptions& options) {
    if (!spacing_in_range(options.spacing))
        throw std::invalid_argument("the point spacing must lie between 1e-8 and 0.2 bohr");
    return GraphBuilder(field, mol, options).build();
}

namespace {

// The critical point of `points` nearest the midpoint of a and b among those between them:
// over the segment from a to b, and no further from it than half its length.
const CriticalPoint* nearest_point_between(const std::vector<const CriticalPoint*>& points,
                                           const Vec3& a, const Vec3& b) {
    const Vec3 ab = b - a;
    const double length = norm(ab);
    const CriticalPoint* best = nullptr;
    for (const CriticalPoint* cp : points) {
        const double t = dot(cp->position - a, ab) / (length * length);
        const double off = norm(cp->position - (a + t * ab));
        if (t < 0.0 || t > 1.0 || off > 0.5 * length) continue;
        if (best == nullptr ||
            distance(cp->position, 0.5 * (a + b)) < distance(best->position, 0.5 * (a + b)))
            best = cp;
    }
    return best;
}

// The search near two atoms seeds within half their distance and this much of their midpoint
// (bohr): the atoms' other bonds, and the rings and cages they stand in, lie within it.
constexpr double neighbourhood_margin = 4.0;

}  // namespace

GraphBetween graph_between(const DensityField& field, const Molecule& mol, std::size_t a,
                           std::size_t b, double spacing) {
    using Finding = GraphBetween::Finding;
    const Vec3& pa = mol.atoms.at(a).position;
    const Vec3& pb = mol.atoms.at(b).position;
    GraphBetween out;
    out.apart = distance(pa, pb);
    out.reach = contact_reach(mol.atoms[a].atomic_number, mol.atoms[b].atomic_number);
    if (out.apart > out.reach && !density_contact(field, mol, a, b)) {
        out.finding = Finding::beyond_reach;
        return out;
    }
    GraphOptions options;
    options.spacing = spacing;
    options.centre = 0.5 * (pa + pb);
    options.radius = 0.5 * out.apart + neighbourhood_margin;
    const MolecularGraph g = find_molecular_graph(field, mol, options);
    for (const Bond& bond : g.bonds)
        if (bond.a == std::min(a, b) && bond.b == std::max(a, b)) {
            out.finding = Finding::bond;
            out.bond = bond;
            return out;
        }
    const auto points = [](const auto& list) {
        std::vector<const CriticalPoint*> out;
        for (const auto& item : list) out.push_back(&item);
        return out;
    };
    std::vector<const CriticalPoint*> nna;
    for (const Maximum& m : g.maxima)
        if (m.atom == no_index) nna.push_back(&m.cp);
    // The bonds of two other atoms, whose paths may cross between them, and their bcps.
    std::vector<const Bond*> other_bonds;
    std::vector<const CriticalPoint*> other_bcps;
    for (const Bond& bond : g.bonds)
        if (bond.a != a && bond.b != a && bond.a != b && bond.b != b) {
            other_bonds.push_back(&bond);
            other_bcps.push_back(&bond.bcp);
        }
    if (const CriticalPoint* m = nearest_point_between(nna, pa, pb)) {
        out.finding = Finding::non_nuclear_maximum;
        out.at = m->position;
    } else if (const CriticalPoint* r = nearest_point_between(points(g.rings), pa, pb)) {
        out.finding = Finding::ring;
        out.at = r->position;
    } else if (const CriticalPoint* c = nearest_point_between(points(g.cages), pa, pb)) {
        out.finding = Finding::cage;
        out.at = c->position;
    } else if (const CriticalPoint* o = nearest_point_between(other_bcps, pa, pb)) {
        const auto k = std::find(other_bcps.begin(), other_bcps.end(), o) - other_bcps.begin();
        const Bond& bond = *other_bonds[static_cast<std::size_t>(k)];
        out.finding = Finding::crossing_bond;
        out.at = o->position;
        out.crossing_a = bond.a;
        out.crossing_b = bond.b;
    }
    for (const Bond& bond : g.bonds) {
        if (bond.a == a || bond.b == a) out.bonded_to_a.push_back(bond.a == a ? bond.b : bond.a);
        if (bond.a == b || bond.b == b) out.bonded_to_b.push_back(bond.a == b ? bond.b : bond.a);
    }
    return out;
}

}  // namespace bondpath
