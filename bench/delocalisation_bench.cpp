// Benchmark and check of the delocalisation indices over the real basins (figures, not a
// test). For every wavefunction file named: the basins alone (integrate_basins) and with the
// atomic overlap matrices (OverlapIntegrand), on one core and on every core, the ratio of the
// two; then the sum rules over the basins (sum_A S(A) = 1 element by element, and
// N(A) = lambda(A) + 1/2 sum delta with N(A) the basins' own populations), the delta of every
// bond and the para-delocalisation index of every six-membered ring.
// Usage: delocalisation_bench [--one-core | --threads N] [--no-alone] WAVEFUNCTION...
//   --one-core: one core only; --threads N: on N threads only; --no-alone: without the run of
//   the basins alone (for the indices' figures).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bondpath/basins/basins.hpp"
#include "bondpath/basins/overlaps.hpp"
#include "bondpath/cli/load.hpp"
#include "bondpath/report/delocalisation.hpp"
#include "bondpath/report/graph_views.hpp"
#include "bondpath/topology/graph.hpp"
#include "bondpath/topology/parallel.hpp"
#include "bondpath/topology/rings.hpp"
#include "wavefunction/density/density.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

std::string load_average() {
    double load[1] = {0.0};
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load[0]) != 1) load[0] = -1.0;
        std::fclose(f);
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", load[0]);
    return buf;
}

void figures(const std::string& file, const std::vector<unsigned>& thread_counts, bool alone_too) {
    const bondpath::LoadedMolecule m = bondpath::load_molecule(file, "");
    const wfn::OrbitalDensity density(m.w);
    const bondpath::MolecularGraph g = bondpath::find_molecular_graph(density, m.mol, {});
    std::printf("== %s: %zu atoms, %zu maxima, %zu occupied orbitals\n", file.c_str(),
                m.mol.atoms.size(), g.maxima.size(), density.orbital_count());
    bondpath::Basins basins;
    bondpath::AtomicOverlaps s;
    for (const unsigned threads : thread_counts) {
        bondpath::BasinOptions options;
        options.threads = threads;
        auto start = Clock::now();
        double alone = 0.0;
        if (alone_too) {
            basins = bondpath::integrate_basins(density, density, m.mol, g, options);
            alone = seconds_since(start);
        }
        bondpath::OverlapIntegrand integrand(density, g.maxima.size());
        start = Clock::now();
        basins =
            bondpath::integrate_basins(density, density, m.mol, g, options, nullptr, &integrand);
        s = integrand.result();
        const double with = seconds_since(start);
        std::printf(
            "threads %2u: basins %8.2f s, with the overlaps %8.2f s, ratio %.2f (load "
            "average %s)\n",
            bondpath::worker_count(threads), alone, with, with / alone, load_average().c_str());
        std::fflush(stdout);
    }
    std::printf("form: %s\n", bondpath::form_text(s.orbitals.form).c_str());
    double unit = 0.0;
    for (std::size_t k = 0; k < s.orbitals.sets.size(); ++k) {
        const std::size_t n = s.orbitals.sets[k].size();
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j) {
                double sum = 0.0;
                for (std::size_t a = 0; a < s.matrices.size(); ++a) sum += s.at(a, k, i, j);
                unit = std::max(unit, std::abs(sum - (i == j ? 1.0 : 0.0)));
            }
    }
    const bondpath::Delocalisation d = bondpath::delocalisation_indices(
        s, bondpath::extra_electrons(basins, s, !m.w.edf_primitives.empty()));
    double rule = 0.0, lagrangian = 0.0;
    for (std::size_t a = 0; a < d.basins; ++a) {
        rule = std::max(
            rule, std::abs(basins.basins[a].population - d.localisation[a] - d.shared_half(a)));
        lagrangian = std::max(lagrangian, std::abs(basins.basins[a].lagrangian));
    }
    std::printf(
        "max |sum_A S(A) - 1| %.2e, max |N(A) - lambda(A) - delta(A)/2| %.2e, max |L| "
        "%.2e\n",
        unit, rule, lagrangian);
    std::printf("%-10s %10s %10s %10s\n", "basin", "N", "lambda", "delta/2");
    for (std::size_t a = 0; a < d.basins; ++a)
        std::printf("%-10s %10.5f %10.5f %10.5f\n", bondpath::basin_name(g, m.mol, a).c_str(),
                    basins.basins[a].population, d.localisation[a], d.shared_half(a));
    // The pairs within 6 bohr that no bond path joins (a C-C pair through a non-nuclear
    // maximum, the para pairs of a ring, the two waters of a dimer).
    for (std::size_t a = 0; a < d.basins; ++a)
        for (std::size_t b = a + 1; b < d.basins; ++b) {
            const auto at = [&](std::size_t k) {
                const bondpath::Maximum& x = g.maxima[k];
                return x.atom < m.mol.atoms.size() ? m.mol.atoms[x.atom].position : x.cp.position;
            };
            if (bondpath::bonded_basins(g, a, b) || wfn::distance(at(a), at(b)) > 6.0) continue;
            std::printf("pair %s-%s (%.3f bohr, no bond path) delta %.4f\n",
                        bondpath::basin_name(g, m.mol, a).c_str(),
                        bondpath::basin_name(g, m.mol, b).c_str(), wfn::distance(at(a), at(b)),
                        d.delta(a, b));
        }
    const std::vector<double> bonds = bondpath::bond_delocalisation(g, d);
    for (std::size_t k = 0; k < g.bonds.size(); ++k)
        std::printf("bond %-10s delta %.4f\n", bondpath::bond_name(m.mol, g.bonds[k]).c_str(),
                    bonds[k]);
    for (const bondpath::RingDelocalisation& r : bondpath::ring_delocalisation(g, m.mol, d))
        std::printf("six-membered ring at ring point %zu: PDI %.4f\n", r.ring.ring_point + 1,
                    r.pdi);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<unsigned> thread_counts{1u, 0u};
    bool alone = true;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--one-core") == 0)
            thread_counts = {1u};
        else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc)
            thread_counts = {static_cast<unsigned>(std::max(1, std::atoi(argv[++i])))};
        else if (std::strcmp(argv[i], "--no-alone") == 0)
            alone = false;
        else
            files.push_back(argv[i]);
    }
    if (files.empty()) {
        std::fprintf(stderr,
                     "usage: delocalisation_bench [--one-core | --threads N] [--no-alone] "
                     "WAVEFUNCTION...\n");
        return 2;
    }
    for (const std::string& f : files) figures(f, thread_counts, alone);
    return 0;
}
