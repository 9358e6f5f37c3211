// graph.pdb in the fixed columns of the PDB format's HETATM and CONECT records: serial 7-11,
// atom name 13-16, residue name 18-20, chain 22, residue number 23-26, x y z 31-54 (8.3,
// Angstrom), occupancy 55-60, temperature factor 61-66, element 77-78. The temperature factor
// of a critical point is 100 rho (e/bohr^3), so that colouring by it colours by the density.
#include "bondpath/report/graph_pdb.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "bondpath/report/graph_views.hpp"
#include "bondpath/report/report_writer.hpp"
#include "wavefunction/elements.hpp"

namespace bondpath {

namespace {

constexpr std::size_t max_serial = 99999;

// The records, numbered as they are added.
class Records {
  public:
    explicit Records(bool crlf) : end_(crlf ? "\r\n" : "\n") {}

    void line(const std::string& s) { text_ += s + end_; }

    // One HETATM record; returns its serial.
    std::size_t atom(std::string name, const char* residue, char chain, std::size_t number,
                     const Vec3& bohr, double rho, const std::string& element) {
        const std::size_t serial = ++serials_;
        double x[3];
        for (int i = 0; i < 3; ++i) {
            x[i] = bohr[i] * angstrom_per_bohr;
            if (!(std::abs(x[i]) < 999.9995))
                throw std::runtime_error("graph.pdb: a coordinate of " + name +
                                         " does not fit the PDB format's columns");
        }
        // One-letter elements start their names in column 14, as the format has it.
        if (name.size() < 4 && element.size() < 2) name = " " + name;
        char buf[96];
        std::snprintf(buf, sizeof buf,
                      "HETATM%5zu %-4.4s %-3.3s %c%4zu    %8.3f%8.3f%8.3f%6.2f%6.2f          %2.2s",
                      serial, name.c_str(), residue, chain, number % 10000, x[0], x[1], x[2], 1.0,
                      std::min(100.0 * rho, 999.99), element.c_str());
        line(buf);
        return serial;
    }

    void joined(std::size_t a, std::size_t b) {
        links_.resize(std::max(links_.size(), std::max(a, b) + 1));
        links_[a].push_back(b);
        links_[b].push_back(a);
    }

    // CONECT records: every atom with its partners, four a record.
    void connections() {
        for (std::size_t a = 1; a < links_.size(); ++a)
            for (std::size_t k = 0; k < links_[a].size(); k += 4) {
                char buf[40];
                std::string record;
                std::snprintf(buf, sizeof buf, "CONECT%5zu", a);
                record = buf;
                for (std::size_t j = k; j < std::min(k + 4, links_[a].size()); ++j) {
                    std::snprintf(buf, sizeof buf, "%5zu", links_[a][j]);
                    record += buf;
                }
                line(record);
            }
    }

    const std::string& str() const { return text_; }

  private:
    std::string end_;
    std::string text_;
    std::size_t serials_ = 0;
    std::vector<std::vector<std::size_t>> links_;
};

// A path between two ends through a bond point: its points as drawn, without the maxima at
// its ends, the bond point among them.
struct Chain {
    std::vector<Vec3> points;
    std::size_t bond_point_at = 0;              // index into points
    std::size_t first_end = 0, second_end = 0;  // serials; 0: the path ends at no maximum
};

}  // namespace

// Longer than the house's 80 lines, on purpose: the records are numbered in one pass (the
// stride that makes every path point fit, then each record's serial, depend on the counts of
// all records before it); split into parts, each would take and return every counter.
std::string graph_pdb(const MolecularGraph& g, const Molecule& mol, const std::string& input,
                      bool crlf) {
    Records r(crlf);
    // The title's text runs from column 11 to 80; of a longer path the end is kept, the file's
    // own name, cut at the start of a UTF-8 character.
    std::string title = neutral_text(input);
    const std::string head = "TITLE     MOLECULAR GRAPH OF ";
    const std::size_t text_room = 80 - head.size();
    if (title.size() > text_room) {
        std::size_t from = title.size() - (text_room - 3);
        while (from < title.size() && (static_cast<unsigned char>(title[from]) & 0xc0) == 0x80)
            ++from;
        title = "..." + title.substr(from);
    }
    r.line(head + title);
    r.line(std::string("REMARK   1 WRITTEN BY BONDPATH ") + BONDPROFILE_VERSION +
           ". RESIDUES: NUC NUCLEI, BCP BOND POINTS,");
    r.line("REMARK   1 RCP RING POINTS, CCP CAGE POINTS, NNA NON-NUCLEAR MAXIMA (ELEMENT X),");
    r.line("REMARK   1 PTH BOND PATH POINTS (RESIDUE NUMBER OF THEIR BCP), JOINED BY CONECT.");
    r.line("REMARK   1 TEMPERATURE FACTOR OF A CRITICAL POINT: 100 RHO (E/BOHR**3).");

    std::vector<Chain> chains;
    std::size_t path_points = 0;
    for (const Bond& b : g.bonds) {
        std::vector<Vec3> p = drawn_path(b, mol);  // nucleus, back profile to the bcp, forward
        chains.push_back({{p.begin() + 1, p.end() - 1}, b.back.empty() ? 0 : b.back.size() - 1});
    }
    for (const OtherBondPoint& o : g.other_bond_points)  // from the first trail's end to the bcp
        chains.push_back({drawn_path(o), o.trails[0].empty() ? 0 : o.trails[0].size() - 1});
    for (const Chain& c : chains) path_points += c.points.empty() ? 0 : c.points.size() - 1;
    const std::size_t fixed =
        mol.atoms.size() + g.maxima.size() + g.bond_points() + g.rings.size() + g.cages.size();
    if (fixed > max_serial)
        throw std::runtime_error("graph.pdb: " + std::to_string(fixed) +
                                 " nuclei and critical points exceed the PDB format's 99999 atoms");
    // Every k-th path point, so that all fit.
    const std::size_t room = max_serial - fixed;
    const std::size_t stride = path_points <= room ? 1 : (path_points + room - 1) / room;

    std::vector<std::size_t> nucleus(mol.atoms.size());
    for (std::size_t i = 0; i < mol.atoms.size(); ++i) {
        const int z = mol.atoms[i].atomic_number;
        const std::string symbol = z > 0 ? wfn::element_symbol(z) : "X";
        nucleus[i] = r.atom(mol.atoms[i].label, "NUC", 'A', 1, mol.atoms[i].position, 0.0, symbol);
    }
    // The serial of maximum m: its nucleus, or its NNA pseudo-atom.
    std::vector<std::size_t> maximum(g.maxima.size(), 0);
    std::vector<std::size_t> bond_point;
    for (std::size_t k = 0; k < g.bonds.size(); ++k) {
        const Bond& b = g.bonds[k];
        bond_point.push_back(
            r.atom("BCP", "BCP", 'B', k + 1, b.bcp.position, b.bcp.property.rho, "X"));
        chains[k].first_end = nucleus[b.a];
        chains[k].second_end = nucleus[b.b];
    }
    for (std::size_t k = 0; k < g.other_bond_points.size(); ++k) {
        const OtherBondPoint& o = g.other_bond_points[k];
        bond_point.push_back(r.atom("BCP", "BCP", 'B', g.bonds.size() + k + 1, o.cp.position,
                                    o.cp.property.rho, "X"));
    }
    for (std::size_t k = 0; k < g.rings.size(); ++k)
        r.atom("RCP", "RCP", 'B', k + 1, g.rings[k].position, g.rings[k].property.rho, "X");
    for (std::size_t k = 0; k < g.cages.size(); ++k)
        r.atom("CCP", "CCP", 'B', k + 1, g.cages[k].position, g.cages[k].property.rho, "X");
    std::size_t nna = 0;
    for (std::size_t m = 0; m < g.maxima.size(); ++m) {
        const Maximum& x = g.maxima[m];
        maximum[m] = x.atom != no_index
                         ? nucleus[x.atom]
                         : r.atom("NNA", "NNA", 'B', ++nna, x.cp.position, x.cp.property.rho, "X");
    }
    for (std::size_t k = 0; k < g.other_bond_points.size(); ++k) {
        const OtherBondPoint& o = g.other_bond_points[k];
        Chain& c = chains[g.bonds.size() + k];
        if (o.ends[0].maximum != no_index) c.first_end = maximum[o.ends[0].maximum];
        if (o.ends[1].maximum != no_index) c.second_end = maximum[o.ends[1].maximum];
    }

    for (std::size_t k = 0; k < chains.size(); ++k) {
        const Chain& c = chains[k];
        std::size_t last = c.first_end;
        const auto add = [&](const Vec3& x) {
            const std::size_t s = r.atom("PT", "PTH", 'C', k + 1, x, 0.0, "X");
            if (last != 0) r.joined(last, s);
            last = s;
        };
        // Every stride-th point, counted from the bond point outward on both sides.
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            if (i == c.bond_point_at) {
                if (last != 0) r.joined(last, bond_point[k]);
                last = bond_point[k];
            } else if ((i < c.bond_point_at ? c.bond_point_at - i : i - c.bond_point_at) % stride ==
                       0) {
                add(c.points[i]);
            }
        }
        if (c.second_end != 0) r.joined(last, c.second_end);
    }
    r.connections();
    r.line("END");
    return r.str();
}

}  // namespace bondpath
