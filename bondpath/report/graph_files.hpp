// The tables of bondpath --all: bonds.txt (for a person), bonds.csv and critical_points.csv
// (for spreadsheets), graph.dat (the graph in the views of its flat picture, for
// bondprofile-plot --graph), and the lines on the graph's counts and its Poincare-Hopf sum that
// the command also prints. Every critical point carries its energy densities G, V and H
// (energy.hpp). Each file is composed in memory as text (a few hundred bytes per bond); writing
// it is the caller's. Numbers print with the C locale's printf, so a decimal comma never
// appears.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "bondpath/report/delocalisation.hpp"
#include "bondpath/report/energy.hpp"
#include "bondpath/report/graph_views.hpp"
#include "bondpath/topology/graph.hpp"

namespace bondpath {

inline constexpr std::string_view bonds_csv_header =
    "bond,atom1,atom2,gbl_bohr,gbl_angstrom,bpl_bohr,bpl_excess,x,y,z,rho,laplacian,lambda1,"
    "lambda2,lambda3,ellipticity,h_star,h,g_kinetic,v_potential,h_energy,abs_v_over_g";
inline constexpr std::string_view critical_points_csv_header =
    "type,x,y,z,rho,laplacian,g_kinetic,v_potential,h_energy";

// What the basins add to bonds.txt and bonds.csv (with --atoms): the delocalisation index of
// each bond of g.bonds, in its order (NaN: unknown), as their last column
// `delocalisation_index` (bonds.txt: delta), and the para-delocalisation index of each
// six-membered ring beside its ring point in bonds.txt. Without it the tables are as before.
struct SharedElectrons {
    std::vector<double> bonds;
    std::vector<RingDelocalisation> rings;
    std::string form;  // the orbitals' form, as delocalisation_note says it
};
// Both, from the indices of the graph's basins.
SharedElectrons shared_electrons(const MolecularGraph& g, const Molecule& mol,
                                 const Delocalisation& d);

// bonds.txt: the tables of the bonds, the ring, cage and non-nuclear points, the other bond
// points, the notes and the Poincare-Hopf line, with a warning line when the sum is not 1;
// `wavefunction_notes` (density_notes) under the title when not empty; `run_notes` after the
// graph's own notes (graph_notes).
std::string bonds_text(const MolecularGraph& g, const Molecule& mol, const std::string& input,
                       bool crlf, const std::string& wavefunction_notes = "",
                       const std::vector<std::string>& run_notes = {},
                       const SharedElectrons* shared = nullptr);

// bonds.csv: one row per bond, under bonds_csv_header. With `spin` (open-shell files), a
// column spin_density, rho_alpha - rho_beta at the bcp as `spin` gives it; with `shared`, the
// last column delocalisation_index.
std::string bonds_csv(const MolecularGraph& g, const Molecule& mol, bool crlf,
                      const SpinAt& spin = {}, const SharedElectrons* shared = nullptr);
// critical_points.csv: one row per bond, ring and cage point, under critical_points_csv_header;
// with `spin`, its column spin_density as bonds.csv has it.
std::string critical_points_csv(const MolecularGraph& g, bool crlf, const SpinAt& spin = {});
// graph.dat: the nuclei, the paths and the critical points in gnuplot's blocks, each point in
// the first of `views` and in x y z.
std::string graph_dat(const MolecularGraph& g, const Molecule& mol, const FlatViews& views,
                      const std::string& input, bool crlf);

// "12 maxima (12 at nuclei, 0 non-nuclear), 12 bond points (12 bonds), 1 ring point, ...".
std::string counts_line(const MolecularGraph& g);
// "Poincare-Hopf: n - b + r - c = ...", and the warning when the sum is not 1.
std::string sum_line(const MolecularGraph& g);
std::string sum_warning(const MolecularGraph& g);
// "1 bond", "2 bonds".
std::string counted(std::size_t n, const char* one, const char* more);
// Why a bond has no report folder, for bonds.txt and the program's notes.
std::string no_report_note(const Molecule& mol, const Bond& b);

}  // namespace bondpath
