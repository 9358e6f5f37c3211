// The tables and graph.dat of --all, composed as text with the line ends asked for.
#include "bondpath/report/graph_files.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "bondpath/report/energy.hpp"
#include "bondpath/report/graph_findings.hpp"
#include "bondpath/report/text_lines.hpp"

namespace bondpath {

namespace {

double laplacian(const CriticalPoint& cp) { return bondpath::laplacian(cp.eigen.values); }

// G, V and H of a critical point in bonds.txt's other tables, under these heads.
const std::string energy_heads = "       G(r)       V(r)       H(r)";
std::string energy_fields(const CriticalPoint& cp) {
    const EnergyDensities e = energy_densities(cp.property);
    char buf[64];
    std::snprintf(buf, sizeof buf, " %10.6f %10.6f %10.6f", e.g, e.v, e.h);
    return buf;
}

}  // namespace

SharedElectrons shared_electrons(const MolecularGraph& g, const Molecule& mol,
                                 const Delocalisation& d) {
    return {bond_delocalisation(g, d), ring_delocalisation(g, mol, d), delocalisation_note(d)};
}

std::string no_report_note(const Molecule& mol, const Bond& b) {
    return bond_name(mol, b) + ": no report folder, since " + b.report_problem;
}

std::string sum_line(const MolecularGraph& g) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "Poincare-Hopf: n - b + r - c = %zu - %zu + %zu - %zu = %ld",
                  g.maxima.size(), g.bond_points(), g.rings.size(), g.cages.size(),
                  g.poincare_hopf_sum());
    return buf;
}

std::string sum_warning(const MolecularGraph& g) {
    return "WARNING: the Poincare-Hopf sum is " + std::to_string(g.poincare_hopf_sum()) +
           ", not 1: the search has missed critical points or found spurious ones, so this "
           "molecular graph is incomplete";
}

std::string counted(std::size_t n, const char* one, const char* more) {
    return std::to_string(n) + " " + (n == 1 ? one : more);
}

std::string counts_line(const MolecularGraph& g) {
    const std::size_t nna = g.non_nuclear_maxima();
    return counted(g.maxima.size(), "maximum", "maxima") + " (" +
           std::to_string(g.maxima.size() - nna) + " at nuclei, " + std::to_string(nna) +
           " non-nuclear), " + counted(g.bond_points(), "bond point", "bond points") + " (" +
           counted(g.bonds.size(), "bond", "bonds") + "), " +
           counted(g.rings.size(), "ring point", "ring points") + ", " +
           counted(g.cages.size(), "cage point", "cage points");
}

namespace {

// The delocalisation index of bond k where it is known, else nothing.
const double* bond_delta(const SharedElectrons* shared, std::size_t k) {
    if (shared == nullptr || k >= shared->bonds.size() || std::isnan(shared->bonds[k]))
        return nullptr;
    return &shared->bonds[k];
}

// bonds.txt's table of the bonds, one row each.
void bond_table(TextLines& t, const MolecularGraph& g, const Molecule& mol,
                const SharedElectrons* shared) {
    t.f(" Bonds: %zu", g.bonds.size());
    t.line(
        " Bond           GBL/bohr  GBL/Ang  BPL/bohr (BPL-GBL)/GBL           x           y"
        "           z        rho  Laplacian    lambda1    lambda2    lambda3 ellipticity"
        "    H*/bohr     H/bohr       G(r)       V(r)       H(r)    |V|/G    G/rho    H/rho"
        "  class" +
        std::string(shared ? "                   delta" : ""));
    for (std::size_t k = 0; k < g.bonds.size(); ++k) {
        const Bond& b = g.bonds[k];
        const CriticalPoint& cp = b.bcp;
        const EnergyDensities e = energy_densities(cp.property);
        const bool lengths = lambda2_nonnegative(b).nonnegative == 0;
        char h_star[16] = " undefined", h[16] = " undefined";
        if (lengths) {
            std::snprintf(h_star, sizeof h_star, "%10.6f", b.h_star);
            std::snprintf(h, sizeof h, "%10.6f", b.h);
        }
        // With the delocalisation index, the class padded to its widest ("shared, polar").
        std::string end = interaction_class(cp.property.rho, laplacian(cp), e.g, e.v);
        if (shared) {
            char delta[32] = "               ";
            if (const double* d = bond_delta(shared, k))
                std::snprintf(delta, sizeof delta, " %15.6f", *d);
            end.resize(std::max<std::size_t>(end.size(), 13), ' ');
            end += delta;
        }
        t.f(" %-13s %9.6f %8.6f %9.6f %13.3e %11.6f %11.6f %11.6f %10.6f %10.6f %10.5f "
            "%10.5f %10.5f %11.6f %s %s %10.6f %10.6f %10.6f %8.4f %8.4f %8.4f  %s",
            bond_name(mol, b).c_str(), b.gbl, b.gbl * angstrom_per_bohr, b.bpl,
            (b.bpl - b.gbl) / b.gbl, cp.position[0], cp.position[1], cp.position[2],
            cp.property.rho, laplacian(cp), cp.eigen.values[0], cp.eigen.values[1],
            cp.eigen.values[2], ellipticity(cp.eigen.values), h_star, h, e.g, e.v, e.h,
            e.abs_v_over_g, e.g / cp.property.rho, e.h / cp.property.rho, end.c_str());
    }
}

// The six-membered ring of ring point r and its para-delocalisation index, or "".
std::string ring_fields(const Molecule& mol, const SharedElectrons* shared, std::size_t r) {
    if (shared == nullptr) return "";
    for (const RingDelocalisation& ring : shared->rings) {
        if (ring.ring.ring_point != r) continue;
        char pdi[32] = "        ";
        if (!std::isnan(ring.pdi)) std::snprintf(pdi, sizeof pdi, " %8.5f", ring.pdi);
        std::string out = std::string(pdi) + "  ";
        for (std::size_t k = 0; k < ring.ring.atoms.size(); ++k)
            out += (k ? "-" : "") + mol.atoms[ring.ring.atoms[k]].label;
        return out;
    }
    return "";
}

// bonds.txt's tables of the ring and cage points, the non-nuclear maxima and the bond points
// that join no two nuclei, each with its account.
void point_tables(TextLines& t, const MolecularGraph& g, const Molecule& mol,
                  const SharedElectrons* shared) {
    t.line("");
    t.f(" Ring and cage points: %zu", g.rings.size() + g.cages.size());
    if (!g.rings.empty() || !g.cages.empty()) {
        const bool six = shared != nullptr && !shared->rings.empty();
        t.line(" Type           x           y           z        rho  Laplacian" + energy_heads +
               (six ? "      PDI  six-membered ring" : ""));
        for (const auto* list : {&g.rings, &g.cages})
            for (std::size_t k = 0; k < list->size(); ++k) {
                const CriticalPoint& cp = (*list)[k];
                const std::string ring = list == &g.rings ? ring_fields(mol, shared, k) : "";
                t.f(" %-4s %11.6f %11.6f %11.6f %10.6f %10.6f%s%s",
                    list == &g.rings ? "rcp" : "ccp", cp.position[0], cp.position[1],
                    cp.position[2], cp.property.rho, laplacian(cp), energy_fields(cp).c_str(),
                    ring.c_str());
            }
    }
    const std::size_t nna = g.non_nuclear_maxima();
    if (nna > 0) {
        t.line("");
        t.f(" Non-nuclear maxima: %zu", nna);
        t.line(" Name           x           y           z        rho  Laplacian" + energy_heads);
        std::size_t k = 0;
        for (const Maximum& m : g.maxima)
            if (m.atom == no_index)
                t.f(" NNA%-3zu %11.6f %11.6f %11.6f %10.6f %10.6f%s", ++k, m.cp.position[0],
                    m.cp.position[1], m.cp.position[2], m.cp.property.rho, laplacian(m.cp),
                    energy_fields(m.cp).c_str());
    }
    if (!g.other_bond_points.empty()) {
        t.line("");
        t.f(" Bond points that join no two nuclei: %zu (counted in b, listed in no bond row)",
            g.other_bond_points.size());
        t.line(" Ends             x           y           z        rho  Laplacian" + energy_heads);
        for (const OtherBondPoint& o : g.other_bond_points) {
            const std::string ends =
                end_name(g, mol, o.ends[0]) + "/" + end_name(g, mol, o.ends[1]);
            t.f(" %-11s %11.6f %11.6f %11.6f %10.6f %10.6f%s", ends.c_str(), o.cp.position[0],
                o.cp.position[1], o.cp.position[2], o.cp.property.rho, laplacian(o.cp),
                energy_fields(o.cp).c_str());
            t.line("   " + account_of(g, mol, o));
        }
    }
}

}  // namespace

std::string bonds_text(const MolecularGraph& g, const Molecule& mol, const std::string& input,
                       bool crlf, const std::string& wavefunction_notes,
                       const std::vector<std::string>& run_notes, const SharedElectrons* shared) {
    TextLines t(crlf);
    t.line(" Molecular graph of " + input);
    if (!wavefunction_notes.empty()) t.line(" Density: " + wavefunction_notes);
    t.line(std::string(" Written by bondpath ") + BONDPROFILE_VERSION +
           ". Lengths in bohr (GBL also in Angstrom), rho in e/bohr^3, the Laplacian and");
    t.line(
        " the curvatures lambda1 <= lambda2 <= lambda3 in e/bohr^5. BPL is the bond path "
        "length,");
    t.line(
        " H* and H the lengths of the lines r + eps e1 and r + eps e2 along it (undefined where");
    t.line(" lambda2 >= 0 on part of the path: there eps has no meaning). G(r), V(r) and H(r) are");
    t.line(" the kinetic, potential and total energy densities in hartree/bohr^3: G from the");
    t.line(" orbitals, V = Laplacian/4 - 2G, H = G + V. The class: shared where the Laplacian is");
    t.line(" negative (|V|/G > 2); where it is not, shared, polar where H < 0 and rho >= 0.1,");
    t.line(" intermediate where H < 0 and rho < 0.1 (1 < |V|/G < 2), closed shell where H >= 0.");
    if (shared) {
        t.line(" delta is the delocalisation index of the bond's two atomic basins, the electron");
        t.line(" pairs they share; PDI the para-delocalisation index of a six-membered ring, the");
        t.line(" mean delta of its three pairs of opposite atoms; delocalisation.csv has every");
        t.line(" pair" +
               (shared->form.empty() ? std::string(".") : ", the indices " + shared->form + "."));
    }
    t.line("");
    // The sum and its warning, above the tables and again below them.
    const auto sum_lines = [&] {
        t.line(std::string(" ").append(sum_line(g)));
        if (g.poincare_hopf_sum() != 1) t.line(std::string(" ").append(sum_warning(g)));
    };
    t.line(" Critical points: " + counts_line(g));
    sum_lines();
    t.line("");
    bond_table(t, g, mol, shared);
    point_tables(t, g, mol, shared);
    std::vector<std::string> notes = graph_notes(g, mol);
    notes.insert(notes.end(), run_notes.begin(), run_notes.end());
    if (std::string w = lambda2_warning(g, mol); !w.empty()) notes.push_back(std::move(w));
    for (const Bond& b : g.bonds)
        if (!b.report_problem.empty()) notes.push_back(no_report_note(mol, b));
    if (!notes.empty()) {
        t.line("");
        t.line(" Notes:");
        for (const std::string& n : notes) t.line("   " + n);
    }
    t.line("");
    sum_lines();
    return t.str();
}

namespace {

// The spin density column's field: ",value" as %.10e, as the densities before it.
std::string spin_field(const SpinAt& spin, const Vec3& x) {
    if (!spin) return "";
    char buf[40];
    std::snprintf(buf, sizeof buf, ",%.10e", spin(x));
    return buf;
}

std::string with_spin_column(std::string_view header, const SpinAt& spin) {
    std::string out(header);
    if (spin) {
        out += ',';
        out += spin_density_column;
    }
    return out;
}

}  // namespace

std::string bonds_csv(const MolecularGraph& g, const Molecule& mol, bool crlf, const SpinAt& spin,
                      const SharedElectrons* shared) {
    TextLines t(crlf);
    t.line(with_spin_column(bonds_csv_header, spin) + (shared ? ",delocalisation_index" : ""));
    for (std::size_t k = 0; k < g.bonds.size(); ++k) {
        const Bond& b = g.bonds[k];
        const CriticalPoint& cp = b.bcp;
        const EnergyDensities e = energy_densities(cp.property);
        // H* and H empty where they are undefined, as profile.csv leaves its undefined values.
        char lengths[64] = ",";
        if (lambda2_nonnegative(b).nonnegative == 0)
            std::snprintf(lengths, sizeof lengths, "%.10g,%.10g", b.h_star, b.h);
        // The delocalisation index, empty where it is unknown.
        char delta[40] = "";
        if (const double* d = bond_delta(shared, k))
            std::snprintf(delta, sizeof delta, ",%.10e", *d);
        else if (shared)
            std::snprintf(delta, sizeof delta, ",");
        t.f("%s,%s,%s,%.10g,%.10g,%.10g,%.6e,%.10f,%.10f,%.10f,%.10e,%.10e,%.10e,%.10e,%.10e,"
            "%.10f,%s,%.10e,%.10e,%.10e,%.10g%s%s",
            bond_name(mol, b).c_str(), mol.atoms[b.a].label.c_str(), mol.atoms[b.b].label.c_str(),
            b.gbl, b.gbl * angstrom_per_bohr, b.bpl, (b.bpl - b.gbl) / b.gbl, cp.position[0],
            cp.position[1], cp.position[2], cp.property.rho, laplacian(cp), cp.eigen.values[0],
            cp.eigen.values[1], cp.eigen.values[2], ellipticity(cp.eigen.values), lengths, e.g, e.v,
            e.h, e.abs_v_over_g, spin_field(spin, cp.position).c_str(), delta);
    }
    return t.str();
}

std::string critical_points_csv(const MolecularGraph& g, bool crlf, const SpinAt& spin) {
    TextLines t(crlf);
    t.line(with_spin_column(critical_points_csv_header, spin));
    const auto row = [&](const char* type, const CriticalPoint& cp) {
        const EnergyDensities e = energy_densities(cp.property);
        t.f("%s,%.10f,%.10f,%.10f,%.10e,%.10e,%.10e,%.10e,%.10e%s", type, cp.position[0],
            cp.position[1], cp.position[2], cp.property.rho, laplacian(cp), e.g, e.v, e.h,
            spin_field(spin, cp.position).c_str());
    };
    for (const Bond& b : g.bonds) row("bcp", b.bcp);
    for (const OtherBondPoint& o : g.other_bond_points) row("bcp", o.cp);
    for (const CriticalPoint& cp : g.rings) row("rcp", cp);
    for (const CriticalPoint& cp : g.cages) row("ccp", cp);
    return t.str();
}

std::string graph_dat(const MolecularGraph& g, const Molecule& mol, const FlatViews& views,
                      const std::string& input, bool crlf) {
    const FlatView& view = views.views.front();
    TextLines t(crlf);
    char buf[256];
    const auto point = [&](const Vec3& x) {
        const Vec3 d = x - views.origin;
        std::snprintf(buf, sizeof buf, "%.6f %.6f %.6f %.6f %.6f", dot(d, view.u), dot(d, view.v),
                      x[0], x[1], x[2]);
        return std::string(buf);
    };
    std::size_t nna = g.non_nuclear_maxima();
    std::size_t weak = 0;
    for (const Bond& b : g.bonds) weak += weak_contact(b.bcp) ? 1 : 0;
    t.line("# Molecular graph of " + neutral_text(input) + ", for plotting.");
    t.line("# Columns: u v, the position in view 1 (bohr, from the centroid of the nuclei),");
    t.line("# then x y z (bohr), then any text. Blocks by gnuplot index, two blank lines apart:");
    t.line("# 0 nuclei (label), 1 bond paths nucleus to nucleus (one stretch each; 'bonds'");
    t.line("# counts them with the weak ones of block 7),");
    t.line("# 2 the paths of the other bond points, 3 bond points (ellipticity, bond or ends),");
    t.line("# 4 ring points, 5 cage points, 6 non-nuclear maxima (name), 7 the bond paths of");
    t.line(
        "# weak closed-shell contacts (bcp rho < 0.05, Laplacian > 0, G/rho < 1), drawn dashed.");
    t.line("# A view draws x at (u.(x - origin), v.(x - origin)); a second view, turned 90");
    t.line("# degrees about the first one's v, shows what the first foreshortens.");
    t.f("# origin: %.6f %.6f %.6f", views.origin[0], views.origin[1], views.origin[2]);
    for (std::size_t k = 0; k < views.views.size(); ++k) {
        const FlatView& w = views.views[k];
        t.f("# view %zu: u %.6f %.6f %.6f v %.6f %.6f %.6f", k + 1, w.u[0], w.u[1], w.u[2], w.v[0],
            w.v[1], w.v[2]);
    }
    t.f("# counts: nuclei %zu bonds %zu other %zu rings %zu cages %zu nna %zu weak %zu",
        mol.atoms.size(), g.bonds.size(), g.other_bond_points.size(), g.rings.size(),
        g.cages.size(), nna, weak);
    const auto next_block = [&] { t.line("").line(""); };
    const auto stretches = [&](bool weak_ones) {
        bool first = true;
        for (const Bond& b : g.bonds) {
            if (weak_contact(b.bcp) != weak_ones) continue;
            if (!first) t.line("");
            first = false;
            for (const Vec3& x : drawn_path(b, mol)) t.line(point(x));
        }
    };
    for (const Atom& a : mol.atoms) t.line(point(a.position) + " " + a.label);
    next_block();
    stretches(false);
    next_block();
    bool first = true;
    for (const OtherBondPoint& o : g.other_bond_points) {
        if (!first) t.line("");
        first = false;
        for (const Vec3& x : drawn_path(o)) t.line(point(x));
    }
    next_block();
    for (const Bond& b : g.bonds) {
        char eps[32];
        std::snprintf(eps, sizeof eps, " %.6f ", ellipticity(b.bcp.eigen.values));
        t.line(point(b.bcp.position) + eps + bond_name(mol, b));
    }
    for (const OtherBondPoint& o : g.other_bond_points) {
        char eps[32];
        std::snprintf(eps, sizeof eps, " %.6f ", ellipticity(o.cp.eigen.values));
        t.line(point(o.cp.position) + eps + end_name(g, mol, o.ends[0]) + "/" +
               end_name(g, mol, o.ends[1]));
    }
    next_block();
    for (const CriticalPoint& cp : g.rings) t.line(point(cp.position));
    next_block();
    for (const CriticalPoint& cp : g.cages) t.line(point(cp.position));
    next_block();
    std::size_t k = 0;
    for (const Maximum& m : g.maxima)
        if (m.atom == no_index) t.line(point(m.cp.position) + " NNA" + std::to_string(++k));
    next_block();
    stretches(true);
    return t.str();
}

}  // namespace bondpath
