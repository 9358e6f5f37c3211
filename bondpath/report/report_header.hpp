// The lines above a bond's report that say where it comes from (the job, the file, the basis,
// the density, the conventions read, the cores added), as both the two-atom call and --all
// write them, and the notes on the density that the summary lines and bonds.txt repeat.
// Nothing here looks at the density's topology.
#pragma once

#include <cstddef>
#include <string>

#include "bondpath/report/report_writer.hpp"
#include "bondpath/topology/molecule.hpp"
#include "wavefunction/density/density.hpp"
#include "wavefunction/model/model.hpp"

namespace bondpath {

// The density used as every file names it: its name ("SCF", "MP2", as the file spells a
// stored one) and, in parentheses, what a user must know of it (density_caveat): "SCF (stored
// as 'Total CC Density', which equals the file's SCF density; the job line says MP2)".
std::string density_named(const wfn::Wavefunction& w);
// What a user must know of the density used, from what the reader found (wfn::DensityRead):
// a stored matrix used because the file's orbitals do not reproduce it, a "correlated" field
// that holds the SCF density, a field that differs from the job's method, joined by "; ";
// empty when none.
std::string density_caveat(const wfn::Wavefunction& w);

// What a reader of the results must know of the density beside its kind, for the summary
// line and bonds.txt: "I2 read as I (the file writes its ECP charge, 25, as its atomic
// number)", "core added at Si1 (10 electrons)", "valence-only file, core added at C1-C6 (2
// electrons each)", "implied charge +1", joined by ", "; empty when nothing.
std::string density_notes(const wfn::Wavefunction& w);

// The banner and header lines of the report of bond a-b of the file `input` (both the
// two-atom call and --all write them): the job, the basis, the density used, the conventions
// the reader applied, and the cores added to a valence-only density.
ReportText bond_report_text(const wfn::Wavefunction& w, const wfn::OrbitalDensity& field,
                            const Molecule& mol, std::size_t a, std::size_t b,
                            const std::string& input);

}  // namespace bondpath
