// energy.csv, the energy densities (topology/energy.hpp) along one bond path, written beside
// the bond's report. It takes G as each point carries it and computes no density itself.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "bondpath/report/report_writer.hpp"
#include "bondpath/topology/energy.hpp"

namespace bondpath {

inline constexpr std::string_view energy_csv_header =
    "distance_angstrom,x,y,z,rho,laplacian,g_kinetic,v_potential,h_energy,abs_v_over_g";

// energy.csv of one bond, a row per point of its report in the report's order (the back
// profile, then the forward one, each from the bcp outward): the signed distance from the bcp
// in Angstrom as profile.csv has it (straight, negative on the back half), x y z in Angstrom,
// then rho, the Laplacian, G, V, H (atomic units, whatever units the report states) and
// |V|/G, each the shortest text that reads back to the same number.
class EnergyTable {
  public:
    EnergyTable(bool crlf, const ReportSink& sink);  // the header goes out at once
    void add(const CriticalPoint& bcp, const PathPoint& point, bool forward);
    void finish();  // hands the rest to the sink

  private:
    void flush();
    std::string end_;
    const ReportSink& sink_;
    std::string buf_;
};

// The report of a bond to `report` and its energy table to `energy`, each written atomically.
// The table's .part is made first, and its last rows are written and the file renamed after
// the report is complete: a table whose file cannot be made leaves an old report as it was,
// and the table is never older than its report (bondprofile-plot --energy relies on it).
// Throws as write_report and write_atomically do.
ReportSummary write_report_and_energy(const Molecule& mol, const ReportOptions& options,
                                      const ReportText& text, const std::filesystem::path& report,
                                      const std::filesystem::path& energy,
                                      const TracedPaths& paths);

}  // namespace bondpath
