// One calculation, written by two programs in up to four files (examples/same-calculation/):
// every file that reads must give the same bond critical point, to 1e-6 relative in the
// density and in each curvature, and count the same distinct primitives (the .wfn lists the
// exponents that general contractions share once per contraction, the checkpoint repeats them
// in its segmented shells: a primitive is counted once however often it is written). NWChem's .wfn
// of a spherical basis scales the xy, xz and yz primitives of its d shells wrongly (by 3^(-1/6)):
// the reader repairs those files, and says so, and only those.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bondpath/topology/critical_point.hpp"
#include "wavefunction/density/density.hpp"
#include "wavefunction/formats/read.hpp"

namespace {

struct Set {
    const char* name;
    std::vector<const char*> files;  // suffixes of the set's name; the first is the reference
    bool spherical;                  // its .nwchem.wfn needs the repair of its d primitives
};

const Set sets[] = {
    {"water-631gs-cart", {".psi4.molden", ".psi4.fchk", ".nwchem.wfn", ".nwchem.molden"}, false},
    {"water-ccpvtz-pure", {".psi4.molden", ".psi4.fchk", ".nwchem.molden", ".nwchem.wfn"}, true},
    {"hf-ccpvqz-cart", {".psi4.molden", ".psi4.fchk", ".nwchem.wfn"}, false},
    {"hf-ccpvqz-pure", {".psi4.molden", ".psi4.fchk", ".nwchem.molden", ".nwchem.wfn"}, true},
    {"nh2-uhf-ccpvtz-cart", {".psi4.molden", ".psi4.fchk", ".nwchem.wfn"}, false},
    {"ch2-uhf-ccpvtz-pure", {".psi4.molden", ".psi4.fchk", ".nwchem.molden", ".nwchem.wfn"}, true},
};

std::string path_of(const Set& s, const char* suffix) {
    return std::string(SAME_CALCULATION_DIR) + "/" + s.name + suffix;
}

TEST(SameCalculation, EveryFileOfASetGivesTheSameBondCriticalPoint) {
    for (const Set& s : sets) {
        bondpath::CriticalPoint reference{};
        std::size_t primitives = 0;
        for (std::size_t k = 0; k < s.files.size(); ++k) {
            const std::string path = path_of(s, s.files[k]);
            SCOPED_TRACE(path);
            wfn::Wavefunction w;
            try {
                w = wfn::read_wavefunction_file(path);
            } catch (const wfn::FormatError& e) {
                ADD_FAILURE() << e.what();
                continue;
            }
            const bool repaired = w.conventions.find("scaled by 3^(1/6)") != std::string::npos;
            EXPECT_EQ(repaired, s.spherical && std::string(s.files[k]) == ".nwchem.wfn")
                << w.conventions;
            const wfn::OrbitalDensity field(w);
            const bondpath::CriticalPoint cp =
                bondpath::find_bond_critical_point(field, bondpath::molecule_of(w), 0, 1);
            if (k == 0) {
                reference = cp;
                primitives = field.primitive_count();
                continue;
            }
            EXPECT_EQ(field.primitive_count(), primitives);
            EXPECT_NEAR(cp.property.rho, reference.property.rho, 1e-6 * reference.property.rho);
            for (std::size_t i = 0; i < 3; ++i)
                EXPECT_NEAR(cp.eigen.values[i], reference.eigen.values[i],
                            1e-6 * std::abs(reference.eigen.values[i]));
        }
    }
}

}  // namespace
