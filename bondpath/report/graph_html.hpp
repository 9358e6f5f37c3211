// graph.html: the molecular graph in 3D, one self-contained page made with 3Dmol.js (inlined,
// with its licences), that opens offline in a browser. The page (web/graph-page.html) draws
// from the graph's data, inlined as JSON: the nuclei, the bond paths as traced, and every
// critical point with its values; it keeps what it drew in window.graphPage. Line ends are
// LF on every platform: browsers read either.
#pragma once

#include <string>

#include "bondpath/report/graph_views.hpp"
#include "bondpath/topology/graph.hpp"

namespace bondpath {

// The page opens looking at the molecule as `view` (the flat picture's first) does.
std::string graph_html(const MolecularGraph& g, const Molecule& mol, const FlatView& view,
                       const std::string& input);

// The graph's data as the page reads it (JSON; lengths in Angstrom).
std::string graph_json(const MolecularGraph& g, const Molecule& mol, const FlatView& view,
                       const std::string& input);

}  // namespace bondpath
