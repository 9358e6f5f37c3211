// energy.csv, the energy densities (topology/energy.hpp) along one bond path, written beside
// the bond's report. It takes G as each point carries it and computes no density itself.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "bondpath/report/report_writer.hpp"
#include "bondpath/topology/energy.hpp"

namespace bondpath {

inline constexpr std::string_view energy_csv_header =
    "distance_angstrom,x,y,z,rho,laplacian,g_kinetic,v_potential,h_energy,abs_v_over_g";
inline constexpr std::string_view spin_density_column = "spin_density";

// The spin density rho_alpha - rho_beta at a point (bohr) of an open-shell file, as the caller
// evaluates it; empty for closed shells, whose files have no spin column.
using SpinAt = std::function<double(const Vec3&)>;

// energy.csv of one bond, a row per point of its report in the report's order (the back
// profile, then the forward one, each from the bcp outward): the signed distance from the bcp
// in Angstrom as profile.csv has it (straight, negative on the back half), x y z in Angstrom,
// then rho, the Laplacian, G, V, H (atomic units, whatever units the report states) and
// |V|/G, each the shortest text that reads back to the same number.
//
// With `spin` (open-shell files), a last column spin_density: rho_alpha - rho_beta at each point,
// as `spin` gives it (the caller's density; this writer evaluates none).
class EnergyTable {
  public:
    // The header goes out at once.
    EnergyTable(bool crlf, const ReportSink& sink, const SpinAt& spin = {});
    void add(const CriticalPoint& bcp, const PathPoint& point, bool forward);
    void finish();  // hands the rest to the sink

  private:
    void flush();
    std::string end_;
    const ReportSink& sink_;
    SpinAt spin_;
    std::string buf_;
};

// The report of a bond to `report` and its energy table to `energy`, each written atomically.
// The table's .part is made first, and its last rows are written and the file renamed after
// the report is complete: a table whose file cannot be made leaves an old report as it was,
// and the table is never older than its report (bondprofile-plot --energy relies on it).
// Throws as write_report and write_atomically do.
ReportSummary write_report_and_energy(const Molecule& mol, const ReportOptions& options,
                                      const ReportText& text, const std::filesystem::path& report,
                                      const std::filesystem::path& energy, const TracedPaths& paths,
                                      const SpinAt& spin = {});

}  // namespace bondpath
