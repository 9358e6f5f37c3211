// Reading a run's wavefunction and giving its valence-only atoms their cores.
#include "bondpath/cli/load.hpp"

#include "wavefunction/density/core_density.hpp"
#include "wavefunction/formats/read.hpp"

namespace bondpath {

LoadedMolecule load_molecule(const std::string& input, const std::string& density) {
    return prepare_molecule(wfn::read_wavefunction_file(input, wfn::ReadOptions{density}));
}

LoadedMolecule prepare_molecule(wfn::Wavefunction w) {
    LoadedMolecule l{std::move(w), {}};
    wfn::add_core_densities(l.w);
    l.mol = molecule_of(l.w);
    return l;
}

}  // namespace bondpath
