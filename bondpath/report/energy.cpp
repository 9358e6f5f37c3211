// energy.csv streamed row by row beside the report, as the report writer hands over its
// points.
#include "bondpath/report/energy.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "bondpath/report/report_file.hpp"

namespace bondpath {

namespace {

template <typename T>
void put_shortest(std::string& out, T value) {
    char text[32];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace

EnergyTable::EnergyTable(bool crlf, const ReportSink& sink, const SpinAt& spin)
    : end_(crlf ? "\r\n" : "\n"), sink_(sink), spin_(spin) {
    buf_.reserve(report_flush_size + 4096);
    buf_ += energy_csv_header;
    if (spin_) {
        buf_ += ',';
        buf_ += spin_density_column;
    }
    buf_ += end_;
}

void EnergyTable::add(const CriticalPoint& bcp, const PathPoint& point, bool forward) {
    // A full buffer goes out before a row, never after one: the last rows wait for finish(),
    // which write_report_and_energy calls once the report is complete.
    if (buf_.size() >= report_flush_size) flush();
    const Vec3& x = point.position;
    const double d = distance(x, bcp.position) * angstrom_per_bohr;
    // The bcp opens both halves at distance 0, without the sign of either.
    put_shortest(buf_, static_cast<float>(d > 0.0 && !forward ? -d : d));
    for (const double c : x) {
        buf_ += ',';
        put_shortest(buf_, c * angstrom_per_bohr);
    }
    const DensityPoint& p = point.property;
    const EnergyDensities e = energy_densities(p);
    for (const double value : {p.rho, p.hessian[0][0] + p.hessian[1][1] + p.hessian[2][2], e.g, e.v,
                               e.h, e.abs_v_over_g}) {
        buf_ += ',';
        put_shortest(buf_, value);
    }
    if (spin_) {
        buf_ += ',';
        put_shortest(buf_, spin_(x));
    }
    buf_ += end_;
}

void EnergyTable::finish() { flush(); }

void EnergyTable::flush() {
    if (!buf_.empty()) {
        sink_(buf_);
        buf_.clear();
    }
}

ReportSummary write_report_and_energy(const Molecule& mol, const ReportOptions& options,
                                      const ReportText& text, const std::filesystem::path& report,
                                      const std::filesystem::path& energy, const TracedPaths& paths,
                                      const SpinAt& spin) {
    ReportSummary summary;
    write_atomically(energy, [&](const ReportSink& energy_sink) {
        EnergyTable table(options.crlf, energy_sink, spin);
        write_atomically(report, [&](const ReportSink& sink) {
            summary = write_report(mol, options, text, sink, paths,
                                   [&](const CriticalPoint& bcp, const PathPoint& point,
                                       bool forward) { table.add(bcp, point, forward); });
        });
        table.finish();
    });
    return summary;
}

}  // namespace bondpath
