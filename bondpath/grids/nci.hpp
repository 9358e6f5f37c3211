// The NCI picture of a box grid (box_grid.hpp evaluates it): the reduced density gradient
// s = |grad rho| / (2 (3 pi^2)^(1/3) rho^(4/3)) and sign(lambda2) rho. nci.dat holds the
// scatter plot's points, those with rho <= 0.05 and s <= 2 (the usual ranges of the plot), for
// bondprofile-plot --nci; nci.html draws the s = 0.5 isosurface coloured by sign(lambda2) rho
// over the molecular graph with 3Dmol.js. The cube files are cube_file.hpp's.
#pragma once

#include <string>

#include "bondpath/grids/box_grid.hpp"
#include "bondpath/report/graph_views.hpp"
#include "bondpath/topology/graph.hpp"

namespace bondpath {

// The scatter plot's ranges: s up to this, and rho up to nci_rho_cut.
inline constexpr double nci_scatter_s_cut = 2.0;
// The isosurface of the page, and its colour scale (sign(lambda2) rho, e/bohr^3): blue at
// -nci_colour_range (attraction), green at 0 (van der Waals), red at +nci_colour_range (steric).
inline constexpr double nci_isovalue = 0.5;
inline constexpr double nci_colour_range = 0.03;
// The most points the page carries: a finer grid is taken every k-th point along each axis.
inline constexpr std::size_t nci_page_points = 2'000'000;

// nci.dat: a comment header, then "sign(lambda2)rho s" for every point in the plot's ranges,
// in grid order. `values` holds s and sign(lambda2) rho.
std::string nci_scatter_text(const BoxValues& values, const std::string& input);

// nci.html from web/nci-page.html; empty where bondpath was built without 3Dmol.js.
std::string nci_html(const BoxValues& values, const MolecularGraph& g, const Molecule& mol,
                     const FlatView& view, const std::string& input);

}  // namespace bondpath
