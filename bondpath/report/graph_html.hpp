// graph.html: the molecular graph in 3D, one self-contained page made with 3Dmol.js (inlined,
// with its licences), that opens offline in a browser. The page (web/graph-page.html) draws
// from the graph's data, inlined as JSON: the nuclei, the bond paths as traced, and every
// critical point with its values; it keeps what it drew in window.graphPage. Line ends are
// LF on every platform: browsers read either.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bondpath/report/graph_views.hpp"
#include "bondpath/topology/graph.hpp"

namespace bondpath {

// The page opens looking at the molecule as `view` (the flat picture's first) does. With
// `charges` (one per atom of `mol`, NaN for an atom without one: atom_charges of
// atoms_files.hpp), the atoms are coloured by their basin's charge and show it on pointing;
// without, the page has none of that (the template's atoms blocks are cut out whole).
std::string graph_html(const MolecularGraph& g, const Molecule& mol, const FlatView& view,
                       const std::string& input, const std::vector<double>* charges = nullptr);

// The graph's data as the page reads it (JSON; lengths in Angstrom); with `charges`, each
// nucleus's "charge".
std::string graph_json(const MolecularGraph& g, const Molecule& mol, const FlatView& view,
                       const std::string& input, const std::vector<double>* charges = nullptr);

// The page template with its atoms blocks (lines between the marker lines "//atoms{" and
// "//}atoms", or the same in CSS and HTML comments) kept, their markers dropped, or cut out
// with their markers.
std::string with_atoms_blocks(std::string_view page, bool keep);

}  // namespace bondpath
