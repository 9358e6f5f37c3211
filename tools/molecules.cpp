// Geometries of the built-in molecules. Coordinates were converted from the experimental
// bond lengths and angles quoted beside each table at 0.529177249 Angstrom per bohr and
// rounded to 1e-6 bohr.
#include "molecules.hpp"

#include <map>
#include <stdexcept>
#include <string>

namespace bpgen {

namespace {

struct AtomSite {
    std::string_view symbol;
    Vec3 position;  // bohr
};

struct Template {
    std::string_view name;
    std::string_view formula;
    std::string_view orientation;
    std::vector<AtomSite> sites;
};

const std::vector<Template>& templates() {
    static const std::vector<Template> table{
        // C=C 1.339, C-H 1.086 Angstrom, H-C-H 117.6 degrees.
        {"ethene",
         "C2H4",
         "planar, molecular plane z = 0, C=C along x, centre at the origin",
         {{"C", {-1.265172, 0.0, 0.0}},
          {"C", {1.265172, 0.0, 0.0}},
          {"H", {-2.328289, 1.755415, 0.0}},
          {"H", {-2.328289, -1.755415, 0.0}},
          {"H", {2.328289, 1.755415, 0.0}},
          {"H", {2.328289, -1.755415, 0.0}}}},
        // C=O 1.203, C-H 1.101 Angstrom, H-C-H 116.3 degrees.
        {"formaldehyde",
         "H2CO",
         "planar, molecular plane z = 0, C at the origin, C=O along +x",
         {{"C", {0.0, 0.0, 0.0}},
          {"O", {2.273340, 0.0, 0.0}},
          {"H", {-1.097921, 1.767319, 0.0}},
          {"H", {-1.097921, -1.767319, 0.0}}}},
        // C-H 1.087 Angstrom, tetrahedral.
        {"methane",
         "CH4",
         "tetrahedral, C at the origin, C-H bonds along (+-1, +-1, +-1)",
         {{"C", {0.0, 0.0, 0.0}},
          {"H", {1.185954, 1.185954, 1.185954}},
          {"H", {-1.185954, -1.185954, 1.185954}},
          {"H", {-1.185954, 1.185954, -1.185954}},
          {"H", {1.185954, -1.185954, -1.185954}}}},
        // H-C 1.064, C#N 1.156 Angstrom.
        {"hcn",
         "HCN",
         "linear, along x, C at the origin, N on +x",
         {{"H", {-2.010668, 0.0, 0.0}}, {"C", {0.0, 0.0, 0.0}}, {"N", {2.184523, 0.0, 0.0}}}},
    };
    return table;
}

}  // namespace

std::vector<std::string_view> molecule_names() {
    std::vector<std::string_view> names;
    for (const Template& t : templates()) names.push_back(t.name);
    return names;
}

Molecule molecule(std::string_view name) {
    for (const Template& t : templates()) {
        if (t.name != name) continue;
        Molecule mol{std::string(t.name), std::string(t.formula), std::string(t.orientation), {}};
        std::map<std::string_view, int> count;
        for (const AtomSite& site : t.sites) {
            const int n = ++count[site.symbol];
            mol.atoms.push_back({&element(site.symbol),
                                 std::string(site.symbol) + "(" + std::to_string(n) + ")",
                                 site.position});
        }
        return mol;
    }
    throw std::invalid_argument("unknown molecule " + std::string(name));
}

}  // namespace bpgen
