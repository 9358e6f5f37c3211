// The report's header lines and the density's notes, composed from the wavefunction as read.
#include "bondpath/report/report_header.hpp"

#include <cstdio>
#include <sstream>

namespace bondpath {

std::string density_caveat(const wfn::Wavefunction& w) {
    const wfn::DensityRead& d = w.density;
    std::string out;
    const auto add = [&](const std::string& note) { out += (out.empty() ? "" : "; ") + note; };
    if (d.orbitals_mismatch) {
        char largest[32];
        std::snprintf(largest, sizeof largest, "%.3g", *d.orbitals_mismatch);
        add(std::string("natural orbitals of 'Total SCF Density': the file's orbitals do not "
                        "reproduce it (max |P_orbitals - P_file| = ") +
            largest + ")");
    }
    if (!d.stored_as.empty())
        add("stored as '" + d.stored_as + "', which equals the file's SCF density");
    if (!d.job_method.empty()) add("the job line says " + d.job_method);
    return out;
}

std::string density_named(const wfn::Wavefunction& w) {
    const std::string caveat = density_caveat(w);
    return w.density.name + (caveat.empty() ? "" : " (" + caveat + ")");
}

std::string density_notes(const wfn::Wavefunction& w) {
    std::string notes = w.elements_told;
    if (!w.cores_added.empty())
        notes += (notes.empty() ? "" : ", ") +
                 std::string(w.cores_undeclared ? "valence-only file, core added at "
                                                : "core added at ") +
                 w.cores_added;
    if (w.implied_charge)
        notes += (notes.empty() ? "" : ", ") + std::string("implied charge ") +
                 (*w.implied_charge > 0 ? "+" : "") + std::to_string(*w.implied_charge);
    return notes;
}

ReportText bond_report_text(const wfn::Wavefunction& w, const wfn::OrbitalDensity& field,
                            const Molecule& mol, std::size_t a, std::size_t b,
                            const std::string& input) {
    double electrons = 0.0;
    for (const wfn::Orbital& o : w.orbitals) electrons += o.occupation;
    ReportText text;
    text.banner = {"    Electron density along a bond path",
                   std::string("    Report written by bondpath ") + BONDPROFILE_VERSION +
                       " from a wavefunction file"};
    std::ostringstream counts;
    counts << " Basis      : " << field.primitive_count() << " primitives, "
           << field.orbital_count() << " occupied orbitals, " << electrons
           << " electrons in orbitals";
    text.header = {" Job        : bond " + mol.atoms[a].label + "-" + mol.atoms[b].label + " of " +
                       input + ", back and forward profiles",
                   " Wavefunction: " + input + ", title: " + w.title.substr(0, 80), counts.str(),
                   " Density    : " + density_named(w)};
    if (!w.conventions.empty()) text.header.push_back(" Read as    : " + w.conventions);
    if (!w.elements_told.empty())
        text.header.push_back(" Element    : " + w.elements_told +
                              "; the reasons are on the \"Read as\" line");
    if (!w.cores_added.empty())
        text.header.push_back(
            " Core added : " + w.cores_added +
            (w.cores_undeclared
                 ? ": the file's density is valence-only though the file does not say so (its "
                   "electrons fall short by these cores, and its density at these nuclei is "
                   "that of atoms without core electrons)"
                 : ": the file's density lacks these cores (effective core potentials)") +
            "; a spherical model core (Slater's rules) stands in");
    if (w.implied_charge)
        text.header.push_back(" Charge     : " + std::string(*w.implied_charge > 0 ? "+" : "") +
                              std::to_string(*w.implied_charge) +
                              ", implied by the electrons (the file does not state it)");
    text.program = "bondpath";
    return text;
}

}  // namespace bondpath
