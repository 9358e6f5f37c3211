// Sources: atomic weights IUPAC (abridged); covalent radii Cordero et al., Dalton Trans.
// 2008, 2832; van der Waals radii Bondi, J. Phys. Chem. 68 (1964) 441, and Mantina et al.,
// J. Phys. Chem. A 113 (2009) 5806 for the main-group elements Bondi left out (2.0 stands
// for the transition metals without a value).
#include "wavefunction/elements.hpp"

#include "text/text.hpp"

namespace wfn {

namespace {

struct Element {
    const char* symbol;
    double mass;      // g/mol
    double covalent;  // Angstrom
    double vdw;       // Angstrom
};

constexpr Element light[] = {
    {"H", 1.008, 0.31, 1.20},   {"He", 4.0026, 0.28, 1.40}, {"Li", 6.94, 1.28, 1.82},
    {"Be", 9.0122, 0.96, 1.53}, {"B", 10.81, 0.84, 1.92},   {"C", 12.011, 0.76, 1.70},
    {"N", 14.007, 0.71, 1.55},  {"O", 15.999, 0.66, 1.52},  {"F", 18.998, 0.57, 1.47},
    {"Ne", 20.180, 0.58, 1.54}, {"Na", 22.990, 1.66, 2.27}, {"Mg", 24.305, 1.41, 1.73},
    {"Al", 26.982, 1.21, 1.84}, {"Si", 28.085, 1.11, 2.10}, {"P", 30.974, 1.07, 1.80},
    {"S", 32.06, 1.05, 1.80},   {"Cl", 35.45, 1.02, 1.75},  {"Ar", 39.948, 1.06, 1.88},
    {"K", 39.098, 2.03, 2.75},  {"Ca", 40.078, 1.76, 2.31}, {"Sc", 44.956, 1.70, 2.0},
    {"Ti", 47.867, 1.60, 2.0},  {"V", 50.942, 1.53, 2.0},   {"Cr", 51.996, 1.39, 2.0},
    {"Mn", 54.938, 1.39, 2.0},  {"Fe", 55.845, 1.32, 2.0},  {"Co", 58.933, 1.26, 2.0},
    {"Ni", 58.693, 1.24, 1.63}, {"Cu", 63.546, 1.32, 1.40}, {"Zn", 65.38, 1.22, 1.39},
    {"Ga", 69.723, 1.22, 1.87}, {"Ge", 72.630, 1.20, 2.11}, {"As", 74.922, 1.19, 1.85},
    {"Se", 78.971, 1.20, 1.90}, {"Br", 79.904, 1.20, 1.85}, {"Kr", 83.798, 1.16, 2.02},
};
constexpr int light_count = static_cast<int>(sizeof light / sizeof light[0]);

// Rb to Og: symbols only.
constexpr const char* heavy[] = {
    "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn",
    "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd",
    "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re", "Os", "Ir", "Pt",
    "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th", "Pa", "U",
    "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr", "Rf", "Db", "Sg",
    "Bh", "Hs", "Mt", "Ds", "Rg", "Cn", "Nh", "Fl", "Mc", "Lv", "Ts", "Og"};
constexpr int element_count = light_count + static_cast<int>(sizeof heavy / sizeof heavy[0]);

// Covalent radii (Angstrom) of Rb to Cm, Cordero et al. Table 2.
constexpr double heavy_covalent[] = {
    2.20, 1.95, 1.90, 1.75, 1.64, 1.54, 1.47, 1.46, 1.42, 1.39, 1.45, 1.44, 1.42, 1.39, 1.39,
    1.38, 1.39, 1.40, 2.44, 2.15, 2.07, 2.04, 2.03, 2.01, 1.99, 1.98, 1.98, 1.96, 1.94, 1.92,
    1.92, 1.89, 1.90, 1.87, 1.87, 1.75, 1.70, 1.62, 1.51, 1.44, 1.41, 1.36, 1.36, 1.32, 1.45,
    1.46, 1.48, 1.40, 1.50, 1.50, 2.60, 2.21, 2.15, 2.06, 2.00, 1.96, 1.90, 1.87, 1.80, 1.69};
constexpr int covalent_count =
    light_count + static_cast<int>(sizeof heavy_covalent / sizeof heavy_covalent[0]);

bool is_light(int z) { return z >= 1 && z <= light_count; }

}  // namespace

std::string element_symbol(int z) {
    if (is_light(z)) return light[z - 1].symbol;
    return z > light_count && z <= element_count ? heavy[z - light_count - 1] : "";
}

int atomic_number(std::string symbol) {
    text::make_lower(symbol);
    for (int z = 1; z <= element_count; ++z) {
        std::string s = element_symbol(z);
        text::make_lower(s);
        if (s == symbol) return z;
    }
    return 0;
}

double standard_mass(int z) { return is_light(z) ? light[z - 1].mass : 0.0; }

double covalent_radius_angstrom(int z) { return is_light(z) ? light[z - 1].covalent : 0.0; }

double covalent_radius_any_angstrom(int z) {
    if (is_light(z)) return light[z - 1].covalent;
    return z > light_count && z <= covalent_count ? heavy_covalent[z - light_count - 1] : 0.0;
}

double vdw_radius_angstrom(int z) { return is_light(z) ? light[z - 1].vdw : 2.0; }

}  // namespace wfn
