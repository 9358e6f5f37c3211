// The files of the electrons that the basins share (delocalisation.hpp).
#include "bondpath/report/delocalisation.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace bondpath {

namespace {

// Writes the electron-sharing results of the basins as a pair table, extra columns, per-bond and
// per-ring values and a matrix dump. Two numberings meet here: Bond and BondRing refer to atoms,
// while Delocalisation and AtomicOverlaps are indexed by basin, in the order of the graph's
// maxima. bond_delocalisation and ring_delocalisation therefore translate atoms through
// maxima_of_atoms before asking for a delta, and an atom that leads to no basin gives NaN. The
// pair table and the matrix dump run over basins directly and use basin_name and maximum_position
// to label them.
void end_line(std::string& out, bool crlf) { out += crlf ? "\r\n" : "\n"; }

// The shortest text that reads back to the same double.
void put_shortest(std::string& out, double value) {
    char text[32];
    // to_chars writes no terminating zero, so the text is appended up to the returned end pointer.
    // The buffer has room for any double in this form, and the result does not depend on the
    // locale.
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Prefers the nucleus's position to that of the critical point found near it, so distances between
// atoms match the molecule's geometry.
Vec3 maximum_position(const MolecularGraph& g, const Molecule& mol, std::size_t m) {
    const Maximum& x = g.maxima[m];
    return x.atom < mol.atoms.size() ? mol.atoms[x.atom].position : x.cp.position;
}

}  // namespace

// The index must lie within g.maxima, as it is used unchecked; callers bound it first. Names agree
// with those that atoms_files.cpp gives the same basins.
std::string basin_name(const MolecularGraph& g, const Molecule& mol, std::size_t maximum) {
    const Maximum& m = g.maxima[maximum];
    if (m.atom < mol.atoms.size()) return mol.atoms[m.atom].label;
    std::size_t k = 0;
    for (std::size_t i = 0; i <= maximum; ++i)
        if (g.maxima[i].atom == no_index) ++k;
    return "NNA" + std::to_string(k);
}

// Symmetric in a and b. A basin is not bonded to itself, and an index past the maxima gives false.
bool bonded_basins(const MolecularGraph& g, std::size_t a, std::size_t b) {
    if (a == b || a >= g.maxima.size() || b >= g.maxima.size()) return false;
    const std::size_t atom_a = g.maxima[a].atom, atom_b = g.maxima[b].atom;
    // g.bonds holds atom indices, so both maxima must be nuclear before they can be compared with
    // it.
    if (atom_a != no_index && atom_b != no_index)
        for (const Bond& bond : g.bonds)
            if ((bond.a == atom_a && bond.b == atom_b) || (bond.a == atom_b && bond.b == atom_a))
                return true;
    // These points store maxima rather than atoms, so a and b are compared as they are. Only a
    // point whose finding is ends counts.
    for (const OtherBondPoint& o : g.other_bond_points)
        if (o.finding == OtherBondPoint::Finding::ends &&
            ((o.ends[0].maximum == a && o.ends[1].maximum == b) ||
             (o.ends[0].maximum == b && o.ends[1].maximum == a)))
            return true;
    return false;
}

std::string delocalisation_csv(const MolecularGraph& g, const Molecule& mol,
                               const Delocalisation& d, bool crlf) {
    std::string out(delocalisation_csv_header);
    end_line(out, crlf);
    // Stops at the shorter of the two lists, so that both the names and the deltas exist for each
    // index used.
    const std::size_t n = std::min(g.maxima.size(), d.basins);
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a + 1; b < n; ++b) {
            char buf[128];
            std::snprintf(buf, sizeof buf, ",%.10g,%d,%.10e",
                          distance(maximum_position(g, mol, a), maximum_position(g, mol, b)),
                          bonded_basins(g, a, b) ? 1 : 0, d.delta(a, b));
            out += basin_name(g, mol, a) + "," + basin_name(g, mol, b) + buf;
            end_line(out, crlf);
        }
    return out;
}

std::string delocalisation_note(const Delocalisation& d) {
    std::string out;
    switch (d.form) {
        case OrbitalForm::closed_shell:
            out = "from the orbitals of a closed-shell determinant";
            break;
        case OrbitalForm::restricted_open_shell:
            out = "from the orbitals of a restricted open-shell determinant";
            break;
        case OrbitalForm::unrestricted:
            out = "from the alpha and beta orbitals of an unrestricted determinant";
            break;
        case OrbitalForm::natural_orbitals:
            out = "from the natural orbitals, in Mueller's approximation";
            break;
    }
    // One basin with more than 0.001 of such electrons is enough; the break keeps the phrase from
    // being added twice.
    for (const double e : d.localised_extra)
        if (std::abs(e) > 1e-3) {
            out += ", the model cores' electrons counted as localised";
            break;
        }
    return out;
}

// Both columns hold one value per basin in basin order, which is how the atoms' writers look them
// up by row.
std::vector<AtomColumn> atom_delocalisation_columns(const Delocalisation& d) {
    std::vector<double> shared(d.basins);
    for (std::size_t a = 0; a < d.basins; ++a) shared[a] = d.shared_half(a);
    return {{"localisation_index", d.localisation}, {"shared_half", shared}};
}

std::vector<double> bond_delocalisation(const MolecularGraph& g, const Delocalisation& d) {
    std::size_t atoms = 0;
    // Finds the size of the atom table from the bonds themselves, as no molecule is passed in:
    // bonds 0-1 and 1-4 need 5 entries. Without bonds it stays 0 and the result is empty.
    for (const Bond& b : g.bonds) atoms = std::max({atoms, b.a + 1, b.b + 1});
    const std::vector<std::size_t> maximum = maxima_of_atoms(g, atoms);
    std::vector<double> out;
    for (const Bond& b : g.bonds) {
        const std::size_t ma = maximum[b.a], mb = maximum[b.b];
        // An entry is pushed even when it is unknown, so that the result stays parallel to
        // g.bonds.
        out.push_back(ma < d.basins && mb < d.basins ? d.delta(ma, mb)
                                                     : std::numeric_limits<double>::quiet_NaN());
    }
    return out;
}

// Relies on ring.atoms being listed in order around the ring, which makes atoms i and i + 3
// opposite. Any other ring size gives NaN.
double para_delocalisation_index(const BondRing& ring, const Delocalisation& d,
                                 const std::vector<std::size_t>& maximum_of_atom) {
    if (ring.atoms.size() != 6) return std::numeric_limits<double>::quiet_NaN();
    double sum = 0.0;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t a = ring.atoms[i], b = ring.atoms[i + 3];
        if (a >= maximum_of_atom.size() || b >= maximum_of_atom.size())
            return std::numeric_limits<double>::quiet_NaN();
        const std::size_t ma = maximum_of_atom[a], mb = maximum_of_atom[b];
        // One missing basin voids the whole index, since a mean of fewer pairs would not be
        // comparable between rings.
        if (ma >= d.basins || mb >= d.basins) return std::numeric_limits<double>::quiet_NaN();
        sum += d.delta(ma, mb);
    }
    // Deltas of 0.09, 0.10 and 0.11 give 0.10.
    return sum / 3.0;
}

std::vector<RingDelocalisation> ring_delocalisation(const MolecularGraph& g, const Molecule& mol,
                                                    const Delocalisation& d) {
    const std::vector<std::size_t> maximum = maxima_of_atoms(g, mol.atoms.size());
    std::vector<RingDelocalisation> out;
    for (BondRing& r : bond_rings(g, mol, 6)) {
        // Must be computed before the ring is moved into the result on the next line, which leaves
        // r without its atoms.
        const double pdi = para_delocalisation_index(r, d, maximum);
        out.push_back({std::move(r), pdi});
    }
    return out;
}

// Writes a header, then the form and the counts, the sets with their occupations, and finally one
// block per basin. The counts come first so that a reader knows how many blocks and matrices to
// expect.
std::string atomic_overlaps_text(const MolecularGraph& g, const Molecule& mol,
                                 const AtomicOverlaps& s, const std::string& input, bool crlf) {
    std::string out;
    const auto line = [&](const std::string& text) {
        out += text;
        end_line(out, crlf);
    };
    line("# Atomic overlap matrices of " + input + ", written by bondpath " BONDPROFILE_VERSION);
    line("# S_ij(A) = integral over the basin A of phi_i phi_j, phi the occupied orbitals (the");
    line("# natural orbitals of a correlated density) in the file's order, numbered from 1 in");
    line("# each set; the lower triangle of each matrix, row i holding S_i1 .. S_ii.");
    line("# delta(A,B) = 2 sum_sets sum_ij W_ij S_ij(A) S_ij(B), lambda(A) = sum W_ij S_ij(A)^2,");
    line("# W_ii = n_i; for i != j: 2 (closed shell), 1 (one spin; restricted open shell: 2 where");
    line("# both are doubly occupied), sqrt(n_i n_j) (natural orbitals, Mueller).");
    line("form " + form_text(s.orbitals.form));
    line("basins " + std::to_string(s.matrices.size()));
    line("sets " + std::to_string(s.orbitals.sets.size()));
    for (const OverlapSet& set : s.orbitals.sets) {
        line("set " + set.name + " " + std::to_string(set.size()));
        std::string occ = "occupations";
        // Occupations use the shortest exact form, so another tool recovers the same doubles and
        // can rebuild the pair weights from them.
        for (const double n : set.occupations) {
            occ += ' ';
            put_shortest(occ, n);
        }
        line(occ);
    }
    for (std::size_t a = 0; a < s.matrices.size(); ++a) {
        // Basins are numbered from 1. One beyond the graph's maxima is named "-" and gets no
        // coordinates, though its matrices still follow.
        std::string head = "basin " + std::to_string(a + 1) + " " +
                           (a < g.maxima.size() ? basin_name(g, mol, a) : std::string("-"));
        if (a < g.maxima.size()) {
            const Vec3 x = maximum_position(g, mol, a);
            for (int k = 0; k < 3; ++k) {
                head += ' ';
                put_shortest(head, x[k]);
            }
        }
        line(head);
        // Matrices follow the order in which the sets were declared above, and a matrix has as
        // many rows as its set has orbitals.
        for (std::size_t k = 0; k < s.orbitals.sets.size(); ++k) {
            const std::size_t n = s.orbitals.sets[k].size();
            line("matrix " + s.orbitals.sets[k].name);
            for (std::size_t i = 0; i < n; ++i) {
                std::string row;
                // Row i holds i + 1 values, so three orbitals take lines of 1, 2 and 3 numbers.
                // The upper half is left out because S_ij equals S_ji.
                for (std::size_t j = 0; j <= i; ++j) {
                    if (j > 0) row += ' ';
                    put_shortest(row, s.at(a, k, i, j));
                }
                line(row);
            }
        }
    }
    return out;
}

}  // namespace bondpath
