// make_report: writes an example bond-path report for a built-in molecule (see --help).
// A developer tool: the reports it writes feed the examples, the tests and the benchmarks.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "bond_path.hpp"
#include "bondpath/report/report_file.hpp"
#include "molecules.hpp"
#include "options.hpp"

namespace {

using namespace bpgen;

void list_molecules() {
    for (std::string_view name : molecule_names()) {
        const Molecule mol = molecule(name);
        std::string text = std::string(name) + " (" + mol.formula + "):";
        for (std::size_t i = 0; i < mol.atoms.size(); ++i)
            text.append(" ").append(std::to_string(i + 1)).append("=").append(mol.atoms[i].label);
        std::printf("%s\n", text.c_str());
    }
}

int run(const CommandLine& cl) {
    const Molecule mol = molecule(cl.molecule);
    const auto [a, b] = resolve_bond(mol, cl.bond);
    ReportOptions options;
    options.first_atom = a;
    options.second_atom = b;
    options.units = cl.units;
    options.lean = cl.lean;
    if (cl.spacing)
        options.spacing = *cl.spacing;
    else if (cl.points)
        options.spacing = spacing_for_points(mol, a, b, *cl.points);

    const std::string where = cl.output.empty() ? "standard output" : cl.output;
    ReportSummary s;
    if (cl.output.empty()) {
        bool write_failed = false;
        s = write_report(mol, options, [&](std::string_view chunk) {
            if (!write_failed && std::fwrite(chunk.data(), 1, chunk.size(), stdout) != chunk.size())
                write_failed = true;
        });
        if (write_failed || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "make_report: cannot write %s\n", where.c_str());
            return 1;
        }
    } else {
        // A file is written whole or not at all, as bondpath writes its reports.
        bondpath::write_atomically(cl.output, [&](const bondpath::ReportSink& sink) {
            s = write_report(mol, options, sink);
        });
    }
    std::fprintf(stderr,
                 "make_report: %s %s-%s: %zu + %zu points to %s; bcp rho = %.6f e/bohr^3, "
                 "ellipticity = %.6f\n",
                 mol.name.c_str(), mol.atoms[a].label.c_str(), mol.atoms[b].label.c_str(),
                 s.back_points, s.forward_points, where.c_str(), s.bcp.property.rho,
                 ellipticity(s.bcp.eigen.values));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const CommandLine cl = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
        if (cl.help) {
            std::fputs(usage_text().c_str(), stdout);
            return 0;
        }
        if (cl.list) {
            list_molecules();
            return 0;
        }
        return run(cl);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_report: %s\n", e.what());
        return 1;
    }
}
