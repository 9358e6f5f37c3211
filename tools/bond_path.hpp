// The promolecule as a density field for the shared critical-point search, path tracer and
// report writer (bondpath/), and the generator's own short forms of those calls. The
// generator keeps no search or integrator of its own.
#pragma once

#include <cstddef>
#include <functional>

#include "bondpath/report/report_writer.hpp"
#include "bondpath/topology/critical_point.hpp"
#include "bondpath/topology/molecule.hpp"
#include "promolecule.hpp"

namespace bpgen {

using bondpath::angstrom_per_bohr;
using bondpath::bohr3_in_angstrom3;
using bondpath::bohr5_in_angstrom5;
using bondpath::CriticalPoint;
using bondpath::ellipticity;
using bondpath::max_spacing;
using bondpath::min_spacing;
using bondpath::ReportOptions;
using bondpath::ReportSink;
using bondpath::ReportSummary;
using bondpath::symmetric_eigen;
using bondpath::SymmetricEigen;
using bondpath::UnitStyle;

class PromoleculeField : public wfn::DensityField {
  public:
    explicit PromoleculeField(const Molecule& mol) : mol_(mol) {}
    DensityPoint evaluate_as(const Vec3& x, wfn::Evaluation) const override {
        return bpgen::evaluate(mol_, x);
    }

  private:
    const Molecule& mol_;
};

// The atoms as the report prints them: label, Z, mass, covalent radius and position.
bondpath::Molecule report_molecule(const Molecule& mol);

// The (3,-1) critical point between atoms a and b (0-based). Throws std::invalid_argument for
// a pair that is not two atoms of the molecule, bondpath::NoBondPath when there is no bcp.
CriticalPoint find_bond_critical_point(const Molecule& mol, std::size_t a, std::size_t b);

// Called for every point of a profile in order: its position (bohr) and its arc length from
// the bcp (bohr).
using PathVisitor = std::function<void(const Vec3& position, double arc_length)>;

// The path from the bcp toward atom `target` with points `spacing` bohr apart (see
// bondpath/path.hpp); returns the number of points.
std::size_t trace_bond_path(const Molecule& mol, const CriticalPoint& bcp, std::size_t target,
                            double spacing, const PathVisitor& visit);

// The example report of one bond of a built-in molecule, with the generator's banner and job
// header: the bcp and its paths as bondpath::trace_bond gives them, written by
// bondpath::write_report.
ReportSummary write_report(const Molecule& mol, const ReportOptions& options,
                           const ReportSink& sink);

// The spacing that gives a report of about `points` point blocks for the bond a-b.
double spacing_for_points(const Molecule& mol, std::size_t a, std::size_t b, long long points);

}  // namespace bpgen
