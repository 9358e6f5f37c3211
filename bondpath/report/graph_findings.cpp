// The sentences of the graph's findings, composed from its data; positions as where() gives
// them (four decimals, bohr).
#include "bondpath/report/graph_findings.hpp"

#include <algorithm>
#include <cstdio>

namespace bondpath {

namespace {

// "C3", "C3 and H4", "C3, H4 and H5".
std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return out;
}

// The number of the non-nuclear maximum maxima[index] among the non-nuclear ones: "NNA2".
std::string nna_name(const MolecularGraph& g, std::size_t index) {
    std::size_t k = 0;
    for (std::size_t i = 0; i <= index; ++i)
        if (g.maxima[i].atom == no_index) ++k;
    return "NNA" + std::to_string(k);
}

// Where one path of a bond point ends, as the account names it.
std::string reach(const MolecularGraph& g, const Molecule& mol, const PathEnd& end) {
    if (end.atom != no_index) return mol.atoms[end.atom].label;
    if (end.maximum != no_index) return "the non-nuclear maximum " + nna_name(g, end.maximum);
    const std::string there = " at " + where(end.stopped_at) + ", where no maximum is found";
    switch (end.stop) {
        case AscentStop::flat:
            return "nowhere: it stops on a flat stretch of the density" + there;
        case AscentStop::turned_round:
            return "nowhere: it turns round" + there;
        case AscentStop::stopped:
            return "nowhere: it stops" + there;
        default: {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.0f", ascent_steps * ascent_step);
            return std::string("nowhere: it reaches no maximum within ") + buf + " bohr";
        }
    }
}

}  // namespace

Lambda2Count lambda2_nonnegative(const Bond& b) {
    Lambda2Count n;
    const auto count = [&](const PathPoint& p) {
        ++n.points;
        if (symmetric_eigen(p.property.hessian).values[1] >= 0.0) ++n.nonnegative;
    };
    n.points = 1;  // the bcp, a (3,-1) point: lambda2 < 0
    for (std::size_t k = 1; k < b.back.size(); ++k) count(b.back[k]);
    for (std::size_t k = 1; k < b.forward.size(); ++k) count(b.forward[k]);
    return n;
}

std::string lambda2_warning(const MolecularGraph& g, const Molecule& mol) {
    std::vector<std::string> bonds;
    for (const Bond& b : g.bonds)
        if (const Lambda2Count n = lambda2_nonnegative(b); n.nonnegative > 0)
            bonds.push_back(mol.atoms[b.a].label + "-" + mol.atoms[b.b].label + " (" +
                            std::to_string(n.nonnegative) + " of " + std::to_string(n.points) +
                            " points)");
    if (bonds.empty()) return {};
    std::vector<std::string> shown(
        bonds.begin(),
        bonds.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(bonds.size(), 6)));
    if (bonds.size() > shown.size())
        shown.push_back(std::to_string(bonds.size() - shown.size()) + " more");
    return "WARNING: lambda2 >= 0 along part of the bond path of " + joined(shown) +
           ": the ellipticity has no meaning there (profile.csv leaves it empty), and H* and H "
           "of " +
           (bonds.size() == 1 ? "this bond are" : "these bonds are") +
           " undefined (bonds.txt says so, bonds.csv leaves them empty)";
}

std::vector<std::string> graph_notes(const MolecularGraph& g, const Molecule& mol) {
    std::vector<std::string> notes;
    for (const std::size_t atom : g.atoms_without_maximum)
        notes.push_back("no maximum of the density is found at the nucleus of " +
                        mol.atoms[atom].label + "; it is not counted in n");
    for (std::size_t i = 0; i < g.maxima.size(); ++i) {
        const Maximum& m = g.maxima[i];
        if (m.atom != no_index) continue;
        std::vector<std::string> labels;
        for (const std::size_t atom : m.joined_atoms) labels.push_back(mol.atoms[atom].label);
        std::string line = nna_name(g, i) + ", a non-nuclear maximum at " + where(m.cp.position) +
                           ", is joined by bond points to " +
                           (labels.empty() ? "no nucleus" : joined(labels));
        if (labels.size() >= 2) line += ": no bond path runs directly between these nuclei";
        notes.push_back(line);
    }
    return notes;
}

std::string account_of(const MolecularGraph& g, const Molecule& mol, const OtherBondPoint& o) {
    const std::string first = reach(g, mol, o.ends[0]), second = reach(g, mol, o.ends[1]);
    switch (o.finding) {
        case OtherBondPoint::Finding::second_bond:
            return "a second bond point between " + first + " and " + second +
                   "; only the first is listed as their bond";
        case OtherBondPoint::Finding::unconfirmed:
            return "its paths reach " + first + " and " + second +
                   " on a coarse ascent, but the bond path tracer does not confirm it: " +
                   o.tracer_failure;
        case OtherBondPoint::Finding::same_end:
            return "both its paths reach " + first;
        default:
            return "its paths reach " + first + " and " + second;
    }
}

std::string between_account(const GraphBetween& near, const Molecule& mol, std::size_t a,
                            std::size_t b) {
    using Finding = GraphBetween::Finding;
    std::string out;
    switch (near.finding) {
        case Finding::bond:
            return "";
        case Finding::beyond_reach: {
            // The seeding rule of the molecular graph (topology/graph.cpp, density_contact).
            char buf[512];
            std::snprintf(buf, sizeof buf,
                          "they are %.3f bohr apart, beyond %.3f bohr (their van der Waals radii "
                          "and 0.5 Angstrom), and the density does not join them: beyond that "
                          "reach the molecular graph seeks a bond path only where the density at "
                          "the midpoint is at least %g e/bohr^3 and no third atom stands between "
                          "them (no other nucleus nearer the midpoint than they are, or, within "
                          "twice that reach, a density along the line that falls to one minimum "
                          "and rises again)",
                          near.apart, near.reach, density_floor);
            return buf;
        }
        case Finding::non_nuclear_maximum:
            out = "a non-nuclear maximum of the density lies between them, at " + where(near.at);
            break;
        case Finding::ring:
            out = "a ring critical point lies between them, at " + where(near.at);
            break;
        case Finding::cage:
            out = "a cage critical point lies between them, at " + where(near.at);
            break;
        case Finding::crossing_bond:
            out = "the bond path of " + mol.atoms[near.crossing_a].label + "-" +
                  mol.atoms[near.crossing_b].label +
                  " crosses between them, its critical point at " + where(near.at);
            break;
        case Finding::nothing:
            out =
                "nothing lies between them: the molecular graph near the two atoms has no bond, "
                "ring or cage point there";
            break;
    }
    const auto labels = [&](const std::vector<std::size_t>& atoms) {
        std::vector<std::string> names;
        for (const std::size_t atom : atoms) names.push_back(mol.atoms[atom].label);
        return joined(names);
    };
    return out + "; " + mol.atoms[a].label +
           (near.bonded_to_a.empty() ? " has no bond"
                                     : " is bonded to " + labels(near.bonded_to_a)) +
           ", and " + mol.atoms[b].label +
           (near.bonded_to_b.empty() ? " none" : " to " + labels(near.bonded_to_b));
}

}  // namespace bondpath
