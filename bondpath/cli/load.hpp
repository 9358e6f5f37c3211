// The molecule a run works on: its wavefunction file read and checked, valence-only atoms given
// model cores, and its atoms as the report names them.
#pragma once

#include <optional>
#include <string>

#include "bondpath/report/energy.hpp"
#include "bondpath/topology/molecule.hpp"
#include "wavefunction/density/density.hpp"
#include "wavefunction/model/model.hpp"

namespace bondpath {

// A wavefunction file read and checked (wfn::read_wavefunction_file, the density chosen as
// by --density; empty: the file's most correlated), its valence-only atoms given model cores,
// and its atoms as the report names them. Throws wfn::FormatError.
struct LoadedMolecule {
    wfn::Wavefunction w;
    Molecule mol;
};
LoadedMolecule load_molecule(const std::string& input, const std::string& density);
// The same for a wavefunction read and checked already (a file's text read from memory).
LoadedMolecule prepare_molecule(wfn::Wavefunction w);

// The spin density rho_alpha - rho_beta of an open-shell file, as an orbital density of its own
// (wfn::spin_density_wavefunction); none for closed shells and for natural orbitals without a
// spin split. at() gives it to the writers' spin columns (empty without one).
struct SpinDensity {
    std::optional<wfn::OrbitalDensity> density;
    SpinAt at() const;
};
SpinDensity spin_density_of(const wfn::Wavefunction& w);

}  // namespace bondpath
