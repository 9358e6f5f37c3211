// Reading a run's wavefunction and giving its valence-only atoms their cores.
#include "bondpath/cli/load.hpp"

#include "wavefunction/density/core_density.hpp"
#include "wavefunction/density/orbital_sums.hpp"
#include "wavefunction/formats/read.hpp"

namespace bondpath {

LoadedMolecule load_molecule(const std::string& input, const std::string& density) {
    return prepare_molecule(wfn::read_wavefunction_file(input, wfn::ReadOptions{density}));
}

LoadedMolecule prepare_molecule(wfn::Wavefunction w) {
    LoadedMolecule l{std::move(w), {}};
    // The cores go in before molecule_of runs, so the atom list is drawn from the wavefunction in
    // its final state.
    wfn::add_core_densities(l.w);
    l.mol = molecule_of(l.w);
    return l;
}

SpinDensity spin_density_of(const wfn::Wavefunction& w) {
    SpinDensity s;
    if (const std::optional<wfn::Wavefunction> spin = wfn::spin_density_wavefunction(w))
        s.density.emplace(*spin);
    return s;
}

SpinAt SpinDensity::at() const {
    if (!density) return {};
    // The returned function holds a bare pointer into this object, so the SpinDensity must stay
    // alive, unmoved and unchanged for as long as the function is called; a temporary's at() would
    // dangle.
    const wfn::OrbitalDensity* d = &*density;
    return [d](const Vec3& x) { return d->evaluate_gradient(x).rho; };
}

}  // namespace bondpath
