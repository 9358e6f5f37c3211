// WRDPLOT: dplot_prof.grf, the graph file of the ellipticity and the angle
// profile in the plotter's text format (version line "DPLOT v1.6"): two
// curves, axis titles, grid and line settings, the legend from the bond's
// atom names, manual scales from the data, eight font blocks. Then the
// plotter is started on it.
#pragma once

#include <string>

#include "model/data.hpp"
#include "text/text.hpp"

namespace bondprofile {

using namespace text;

inline constexpr const char* GRAPH_FILE_NAME = "dplot_prof.grf";

// A scale line: two numbers with two decimals right-justified in 12 columns
// each (twelve asterisks when one does not fit), joined by a comma.
std::string scale_line(double x, double y);

// The legend: first name, the arrow group "{\s" 0xAE "}", second name;
// names without their trailing blanks, exchanged when reverse is 1.
std::string legend_line(const Name& first, const Name& second, Reverse reverse);

void WRDPLOT(const Data& d);

}  // namespace bondprofile
