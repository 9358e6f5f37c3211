// Benchmark of the atomic basins (figures, not a test): per basin the population, charge,
// L(Omega) and the volume inside the 0.001 envelope; the sums against the electron count; the
// wall time on the threads asked for.
// With --only K (repeatable), only basin K (0-based, the graph's order) is integrated: for the
// times per basin of a large molecule.
// Usage: basins_bench [--threads N] [--theta N] [--radial N] [--tolerance BOHR] [--outer RHO]
//                     [--only K]... WAVEFUNCTION...
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bondpath/basins/basins.hpp"
#include "bondpath/cli/load.hpp"
#include "bondpath/topology/graph.hpp"
#include "wavefunction/density/density.hpp"

// Turns the command line into one set of basin options, then takes each wavefunction file through
// load, density, graph search, basin integration and table. The order is fixed by the data: the
// graph search needs the density and the molecule, and the integration needs both and the graph.
// The same options serve every file, while the graph search takes only the thread count from them.
// Clock readings around the two computing stages keep loading and printing out of the reported
// times.
int main(int argc, char** argv) {
    bondpath::BasinOptions options;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        // An option is recognised only when another argument follows it, so argv[++i] stays below
        // argc. Whatever matches no branch is taken as a file name.
        const bool more = i + 1 < argc;
        if (more && std::strcmp(argv[i], "--threads") == 0)
            options.threads = static_cast<unsigned>(std::stoul(argv[++i]));
        else if (more && std::strcmp(argv[i], "--theta") == 0)
            options.theta = std::stoi(argv[++i]);
        else if (more && std::strcmp(argv[i], "--radial") == 0)
            options.radial_per_bohr = std::stoi(argv[++i]);
        else if (more && std::strcmp(argv[i], "--only") == 0)
            options.only.push_back(std::stoul(argv[++i]));
        else if (more && std::strcmp(argv[i], "--outer") == 0)
            options.outer_density = std::stod(argv[++i]);
        else if (more && std::strcmp(argv[i], "--tolerance") == 0)
            options.surface_tolerance = std::stod(argv[++i]);
        else
            files.push_back(argv[i]);
    }
    if (files.empty()) {
        std::fprintf(stderr,
                     "usage: basins_bench [--threads N] [--theta N] [--radial N] "
                     "[--tolerance BOHR] WAVEFUNCTION...\n");
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    for (const std::string& file : files) {
        const bondpath::LoadedMolecule l = bondpath::load_molecule(file, "");
        const wfn::OrbitalDensity density(l.w);
        bondpath::GraphOptions go;
        go.threads = options.threads;
        // Started after the file is read and the density built, so the graph time covers the
        // search alone.
        const auto t0 = Clock::now();
        const bondpath::MolecularGraph graph = bondpath::find_molecular_graph(density, l.mol, go);
        const auto t1 = Clock::now();
        const bondpath::Basins b =
            bondpath::integrate_basins(density, density, l.mol, graph, options);
        const auto t2 = Clock::now();
        double sum_n = 0, max_l = 0, sum_z = 0;
        std::printf("%s: theta %d, radial %d, tolerance %.0e\n", file.c_str(), options.theta,
                    options.radial_per_bohr, options.surface_tolerance);
        std::printf("  %-6s %12s %12s %11s %10s %7s %6s %6s %5s %6s\n", "basin", "N", "q", "L",
                    "V(0.001)", "beta", "cross", "limit", "undec", "rays");
        for (const bondpath::BasinIntegrals& a : b.basins) {
            // A basin without an atom has no nucleus to look up and counts with Z = 0, so its
            // charge is minus its population: N = 0.8 gives q = -0.8.
            const double z = a.atom != bondpath::no_index
                                 ? static_cast<double>(l.w.nuclei[a.atom].atomic_number)
                                 : 0.0;
            sum_n += a.population;
            sum_z += z;
            // L vanishes over a basin bounded exactly by zero-flux surfaces, so its largest
            // magnitude, whatever the sign, gauges the integration error.
            max_l = std::max(max_l, std::abs(a.lagrangian));
            const std::string name =
                a.atom != bondpath::no_index ? l.mol.atoms[a.atom].label : "NNA";
            std::printf("  %-6s %12.7f %12.7f %11.3e %10.4f %7.4f %6zu %6zu %5zu %6zu\n",
                        name.c_str(), a.population, z - a.population, a.lagrangian, a.volume_001,
                        a.beta_radius, a.crossings, a.rays_at_limit, a.undecided, a.rays);
        }
        // The electron count is the summed Z less the net charge, taken as 0 when the file gives
        // none. With Z summing to 10 and charge +1 it is 9, and a sum N of 8.9999 gives an error
        // of -1e-4.
        std::printf("  sum N %.7f (electrons %.0f, error %.2e), largest |L| %.2e\n", sum_n,
                    sum_z - l.w.net_charge.value_or(0.0),
                    sum_n - (sum_z - l.w.net_charge.value_or(0.0)), max_l);
        std::printf("  graph %.2f s, basins %.2f s\n",
                    std::chrono::duration<double>(t1 - t0).count(),
                    std::chrono::duration<double>(t2 - t1).count());
    }
    return 0;
}
