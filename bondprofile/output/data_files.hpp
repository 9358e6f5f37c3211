// The seven profile data files, each the signed distance and one quantity
// per line, points by ascending distance, the first point of the order left
// out, a count line first. The plot direction does not touch them.
#pragma once

#include <array>

#include "model/data.hpp"

namespace bondprofile {

// One data file: its name and the quantity it holds at point p.
struct DataFile {
    const char* name;
    double (*value)(const Data& d, int p);
};

// The files in the order they are written.
inline constexpr std::array<DataFile, 7> DATA_FILES = {{
    {"dplot_el.dat", [](const Data& d, int p) { return d.ellip(p); }},
    {"dplot_rho.dat", [](const Data& d, int p) { return d.rho(p); }},
    {"dplot_lap.dat", [](const Data& d, int p) { return d.lapl(p); }},
    {"dplot_phi.dat", [](const Data& d, int p) { return d.phi(p); }},
    {"dplot_l1.dat", [](const Data& d, int p) { return d.eigval(1, p); }},
    {"dplot_l2.dat", [](const Data& d, int p) { return d.eigval(2, p); }},
    {"dplot_l3.dat", [](const Data& d, int p) { return d.eigval(3, p); }},
}};

// Writes the seven files in their order.
void write_data_files(const Data& d);

}  // namespace bondprofile
