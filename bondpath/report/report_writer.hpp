// Writes the bond-path report of one bond: banner, job header, units line, atom table,
// critical-point summary and the two profiles (toward the first-named atom, then toward the
// second), each point with its density, gradient and Hessian. The layout is fixed-column
// where the profile reader needs it and ordinary program chatter elsewhere. It writes the bcp
// and the paths it is given (trace_bond, or the molecular graph's bond) and evaluates no
// density; it does not read reports or check them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bondpath/topology/critical_point.hpp"
#include "bondpath/topology/molecule.hpp"
#include "bondpath/topology/path.hpp"
#include "text/units.hpp"

namespace bondpath {

// How the report states its units.
enum class UnitStyle {
    atomic,    // "Quantities are in atomic units": bohr, e/bohr^3, e/bohr^5
    angstrom,  // "Quantities are in e/Ang units": Angstrom, e/Angstrom^3, e/Angstrom^5
    none,      // no units line at all; values in atomic units
};

struct ReportOptions {
    std::size_t first_atom = 0;   // 0-based; the back profile runs toward this atom
    std::size_t second_atom = 1;  // the forward profile runs toward this atom
    UnitStyle units = UnitStyle::atomic;
    double spacing = 0.05;  // bohr along the path, whatever the printed units
    bool lean = false;      // per point only the lines a profile reader uses
    bool crlf = false;      // CR LF line ends (the Windows program's own files)
};

// The caller's own lines. They are written as given, except that a key phrase of the report
// inside them is broken up, so that no file name or title can pass for report structure.
struct ReportText {
    std::vector<std::string> banner;  // between the two rules at the top
    std::vector<std::string> header;  // job description before the units line
    std::string program;              // named in the last line
};

struct ReportSummary {
    CriticalPoint bcp;
    std::size_t back_points = 0;
    std::size_t forward_points = 0;
};

// Receives the report text in chunks, in order.
using ReportSink = std::function<void(std::string_view)>;

// The writers hand their text to the sink in pieces of about this size.
inline constexpr std::size_t report_flush_size = std::size_t{1} << 20;

// Bohr to Angstrom, and the powers of it that convert densities and their derivatives: the
// factors the profile program uses to read the report back (one home: text/units.hpp).
using text::units::angstrom_per_bohr;
using text::units::bohr3_in_angstrom3;
using text::units::bohr5_in_angstrom5;

// Sees every point block of the report as it is written, in the report's order, with the
// bcp and whether the point is on the forward profile (else the back one).
using ReportPointVisitor =
    std::function<void(const CriticalPoint& bcp, const PathPoint& point, bool forward)>;

// The points of one profile, from the bcp outward, handed in order to `visit`; returns how
// many. The writer asks for each profile once, the back one first.
using ProfilePoints = std::function<std::size_t(const PathVisitor& visit)>;

// What a bond's report is written from, as its caller gives it: the bcp and its two profiles
// (back: toward the first atom), held in memory or traced as they are written (a caller of
// trace_bond_path), so that a report of millions of points need not be held whole.
struct ReportPaths {
    CriticalPoint bcp;
    ProfilePoints back, forward;
};

// Writes the report of the bond options.first_atom-options.second_atom from its bcp and its
// paths, traced with options.spacing; throws std::invalid_argument for bad options before it
// asks for any point, and whatever the profiles throw. `each_point`, when given, sees every
// point.
ReportSummary write_report(const Molecule& mol, const ReportOptions& options,
                           const ReportText& text, const ReportSink& sink, const ReportPaths& paths,
                           const ReportPointVisitor& each_point = {});
// The same from paths held in memory.
ReportSummary write_report(const Molecule& mol, const ReportOptions& options,
                           const ReportText& text, const ReportSink& sink, const TracedPaths& paths,
                           const ReportPointVisitor& each_point = {});

// `line` with every key phrase of the report broken by an underscore and control characters
// replaced by '?'.
std::string neutral_text(std::string_view line);

}  // namespace bondpath
