// The rings of the bond graph by a bounded walk over its bonds (rings.hpp).
#include "bondpath/topology/rings.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace bondpath {

// An atom number of `atoms` or more is skipped, which keeps the write inside `out`; if two maxima
// name the same atom, the later one stays.
std::vector<std::size_t> maxima_of_atoms(const MolecularGraph& g, std::size_t atoms) {
    std::vector<std::size_t> out(atoms, no_index);
    for (std::size_t m = 0; m < g.maxima.size(); ++m)
        if (g.maxima[m].atom < atoms) out[g.maxima[m].atom] = m;
    return out;
}

std::vector<BondRing> bond_rings(const MolecularGraph& g, const Molecule& mol, std::size_t members,
                                 double reach, std::size_t max_steps) {
    if (members < 3 || members > 12)
        throw std::invalid_argument("rings of " + std::to_string(members) + " members (3 to 12)");
    const std::size_t n = mol.atoms.size();
    std::vector<std::vector<std::size_t>> next(n);
    std::set<std::pair<std::size_t, std::size_t>> bonded;
    for (const Bond& b : g.bonds) {
        if (b.a >= n || b.b >= n || b.a == b.b) continue;
        // The pair is stored lower atom first, so a second bond between the same two atoms, in
        // either direction, is dropped; listed twice in `next`, it would make the walk record the
        // same cycle twice.
        if (!bonded.insert({std::min(b.a, b.b), std::max(b.a, b.b)}).second) continue;
        next[b.a].push_back(b.b);
        next[b.b].push_back(b.a);
    }
    for (auto& v : next) std::sort(v.begin(), v.end());
    const auto joined = [&](std::size_t a, std::size_t b) {
        return bonded.count({std::min(a, b), std::max(a, b)}) > 0;
    };

    // Each cycle once: walked from its lowest atom, through atoms above it, its second atom
    // below its last.
    std::vector<std::vector<std::size_t>> cycles;
    // One count serves all starting atoms: once it passes max_steps, each call returns at once,
    // the recursion unwinds and the cycles already found are kept.
    std::size_t steps = 0;
    std::vector<std::size_t> path;
    std::vector<bool> on(n, false);
    const auto walk = [&](auto&& self, std::size_t at) -> void {
        if (++steps > max_steps) return;
        if (path.size() == members) {
            // A cycle 0-1-2-3 is reached as 0,1,2,3 and as 0,3,2,1; only the first passes, since 1
            // < 3.
            if (joined(at, path.front()) && path[1] < path.back()) {
                // Chordless: no bond between atoms that are not neighbours round the cycle.
                for (std::size_t i = 0; i < members; ++i)
                    for (std::size_t j = i + 2; j < members; ++j)
                        if (!(i == 0 && j == members - 1) && joined(path[i], path[j])) return;
                cycles.push_back(path);
            }
            return;
        }
        for (const std::size_t to : next[at]) {
            // This also refuses the starting atom itself, so a cycle closes only through the
            // `joined` test at full length.
            if (to <= path.front() || on[to]) continue;
            path.push_back(to);
            on[to] = true;
            self(self, to);
            on[to] = false;
            path.pop_back();
        }
    };
    for (std::size_t start = 0; start < n && steps <= max_steps; ++start) {
        path.assign(1, start);
        on[start] = true;
        walk(walk, start);
        on[start] = false;
    }

    std::vector<Vec3> centre(cycles.size());
    for (std::size_t c = 0; c < cycles.size(); ++c) {
        Vec3 sum{};
        for (const std::size_t a : cycles[c]) sum = sum + mol.atoms[a].position;
        centre[c] = (1.0 / static_cast<double>(members)) * sum;
    }
    std::vector<BondRing> out;
    std::vector<bool> taken(cycles.size(), false);
    for (std::size_t r = 0; r < g.rings.size(); ++r) {
        std::size_t best = no_index;
        // Starting at `reach` rules out cycles farther away; one exactly at `reach` still counts,
        // and of two equally near the later wins.
        double nearest = reach;
        for (std::size_t c = 0; c < cycles.size(); ++c) {
            const double d = distance(centre[c], g.rings[r].position);
            if (d <= nearest) {
                nearest = d;
                best = c;
            }
        }
        // A ring point whose nearest cycle already went to an earlier ring point is passed over,
        // not moved to its second nearest.
        if (best == no_index || taken[best]) continue;
        taken[best] = true;
        out.push_back(BondRing{cycles[best], r});
    }
    return out;
}

}  // namespace bondpath
