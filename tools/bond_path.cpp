// Adapters from the promolecule to bondpath/.
#include "bond_path.hpp"

#include <stdexcept>

#include "bondpath/topology/path.hpp"

namespace bpgen {

bondpath::Molecule report_molecule(const Molecule& mol) {
    bondpath::Molecule out;
    for (const Atom& a : mol.atoms)
        out.atoms.push_back({a.label, a.element->nuclear_charge, a.element->mass,
                             a.element->covalent_radius, a.position});
    return out;
}

CriticalPoint find_bond_critical_point(const Molecule& mol, std::size_t a, std::size_t b) {
    if (a >= mol.atoms.size() || b >= mol.atoms.size() || a == b)
        throw std::invalid_argument("a bond needs two different atoms of the molecule");
    return bondpath::find_bond_critical_point(PromoleculeField(mol), report_molecule(mol), a, b);
}

std::size_t trace_bond_path(const Molecule& mol, const CriticalPoint& bcp, std::size_t target,
                            double spacing, const PathVisitor& visit) {
    if (!(spacing > 0.0)) throw std::invalid_argument("the point spacing must be positive");
    const bondpath::Molecule atoms = report_molecule(mol);
    return bondpath::trace_bond_path(
        PromoleculeField(mol), atoms, bcp, target, target, target, spacing,
        [&](const bondpath::PathPoint& p) { visit(p.position, p.arc); });
}

ReportSummary write_report(const Molecule& mol, const ReportOptions& options,
                           const ReportSink& sink) {
    const bondpath::Molecule atoms = report_molecule(mol);
    bondpath::ReportText text;
    text.banner = {"    Electron density along a bond path",
                   "    Example report written by make_report, the bondprofile report generator",
                   "    Model density: promolecule (superposition of spherical atoms)"};
    std::string bond = "the bond";
    if (options.first_atom < mol.atoms.size() && options.second_atom < mol.atoms.size())
        bond = mol.atoms[options.first_atom].label + "-" + mol.atoms[options.second_atom].label;
    text.header = {" Job        : " + mol.name + ", bond " + bond + ", back and forward profiles",
                   " Molecule   : " + mol.name + " (" + mol.formula + "), " + mol.orientation};
    text.program = "make_report";
    // The paths are traced as the report is written: a report of millions of points is never
    // held whole.
    bondpath::check_bond_request(atoms, options.first_atom, options.second_atom, options.spacing);
    const PromoleculeField field(mol);
    const CriticalPoint bcp =
        bondpath::find_bond_critical_point(field, atoms, options.first_atom, options.second_atom);
    const auto traced = [&](std::size_t target) {
        return [&, target](const bondpath::PathVisitor& visit) {
            return bondpath::trace_bond_path(field, atoms, bcp, options.first_atom,
                                             options.second_atom, target, options.spacing, visit);
        };
    };
    return bondpath::write_report(
        atoms, options, text, sink,
        bondpath::ReportPaths{bcp, traced(options.first_atom), traced(options.second_atom)});
}

double spacing_for_points(const Molecule& mol, std::size_t a, std::size_t b, long long points) {
    if (points < 10) throw std::invalid_argument("a report needs at least 10 points");
    const CriticalPoint bcp = find_bond_critical_point(mol, a, b);
    // Each profile has about (path length / spacing) points: one for the bcp, one per step,
    // less the part of a step left short of the nucleus. The paths are close to their chords.
    const double length = distance(bcp.position, mol.atoms[a].position) +
                          distance(bcp.position, mol.atoms[b].position) -
                          2.0 * bondpath::path_end_distance;
    return length / static_cast<double>(points);
}

}  // namespace bpgen
