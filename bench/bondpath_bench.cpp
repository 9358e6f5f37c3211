// Benchmark of bondpath (figures, not a test). For every wavefunction file named: its atoms,
// basis functions, primitives and occupied orbitals, the elements of the density matrix the
// engine keeps, the basis functions that any evaluator must take at a point of the bonding
// region (to 1e-12 / 1e-14 of rho: functions_needed below), evaluations per second on one core
// at points spread over the bonding region (rho + gradient + Hessian, and rho + gradient
// alone, as the steps of paths ask), and the wall time of a whole bondpath --all run (read,
// search, tracing, every file) on one thread and on two. Evaluations per second against the
// first file's show whether the cost of a point grows with the molecule. Where the files
// include decane, cholesterol and c40h82 (tools/make-bench-molecules.sh), the figures the
// engine is held to follow the table, with the machine's load average (on a shared machine
// wall times mean little above 1.5).
// Usage: bondpath_bench [--no-all] WAVEFUNCTION...
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bondpath/cli/program.hpp"
#include "wavefunction/basis/shells.hpp"
#include "wavefunction/density/density.hpp"
#include "wavefunction/formats/read.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Points within 2 bohr of the line between the nuclei of bonded-looking pairs (closer than
// 3.2 bohr), spread over the whole molecule: the places where a graph search evaluates.
std::vector<wfn::Vec3> bond_points(const wfn::Wavefunction& w, std::size_t n) {
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t i = 0; i < w.nuclei.size(); ++i)
        for (std::size_t j = i + 1; j < w.nuclei.size(); ++j)
            if (wfn::distance(w.nuclei[i].position, w.nuclei[j].position) < 3.2)
                pairs.emplace_back(i, j);
    if (pairs.empty()) pairs.emplace_back(0, 0);
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> t(-0.2, 1.2), off(-2.0, 2.0);
    std::uniform_int_distribution<std::size_t> pick(0, pairs.size() - 1);
    std::vector<wfn::Vec3> out;
    for (std::size_t k = 0; k < n; ++k) {
        const auto [i, j] = pairs[pick(rng)];
        const wfn::Vec3 a = w.nuclei[i].position, b = w.nuclei[j].position;
        const double s = t(rng);
        out.push_back({a[0] + s * (b[0] - a[0]) + off(rng), a[1] + s * (b[1] - a[1]) + off(rng),
                       a[2] + s * (b[2] - a[2]) + off(rng)});
    }
    return out;
}

// The basis functions that any evaluator of the density to 1e-12 of itself must take at a
// point, averaged over the points: those whose removal alone moves rho = sum P_mn chi_m chi_n
// (P the density matrix) by more than 1e-12 rho, and by more than 1e-14 rho (a hundred such
// removals together stay below 1e-12). Removing chi_m moves rho by chi_m (2 (P chi)_m - P_mm
// chi_m). It measures the molecule, not the engine: the work of an evaluation cannot grow more
// slowly than this count, whatever the engine sums over (orbitals, pairs of functions, local
// orbitals).
std::array<double, 2> functions_needed(const wfn::Wavefunction& w,
                                       const std::vector<wfn::Vec3>& points) {
    const std::size_t nf = w.basis.functions;
    std::vector<double> p(nf * nf, 0.0);
    for (const wfn::Orbital& o : w.orbitals) {
        if (o.occupation == 0.0 || o.coefficients.size() < nf) continue;
        for (std::size_t m = 0; m < nf; ++m) {
            const double cm = o.occupation * o.coefficients[m];
            for (std::size_t n = 0; n < nf; ++n) p[m * nf + n] += cm * o.coefficients[n];
        }
    }
    const std::vector<wfn::Vec3> at = wfn::centres(w);
    std::array<double, 2> needed{};
    for (const wfn::Vec3& x : points) {
        const std::vector<double> chi = wfn::function_values(w.basis, at, x);
        std::vector<double> moved(nf);
        double rho = 0.0;
        for (std::size_t m = 0; m < nf; ++m) {
            double v = 0.0;
            for (std::size_t n = 0; n < nf; ++n) v += p[m * nf + n] * chi[n];
            rho += chi[m] * v;
            moved[m] = std::abs(chi[m] * (2.0 * v - p[m * nf + m] * chi[m]));
        }
        for (double d : moved) {
            needed[0] += d > 1e-12 * rho ? 1.0 : 0.0;
            needed[1] += d > 1e-14 * rho ? 1.0 : 0.0;
        }
    }
    for (double& n : needed) n /= std::max<double>(1.0, static_cast<double>(points.size()));
    return needed;
}

template <typename Evaluate>
double evaluations_per_second(const std::vector<wfn::Vec3>& points, Evaluate evaluate) {
    double sink = 0.0;
    std::size_t done = 0;
    const auto start = Clock::now();
    while (seconds_since(start) < 1.0)
        for (const wfn::Vec3& x : points) {
            sink += evaluate(x).rho;
            ++done;
        }
    const double rate = static_cast<double>(done) / seconds_since(start);
    return sink > 0.0 ? rate : 0.0;
}

// Wall time of bondpath --all with the given threads; negative when the run fails.
double all_time(const std::string& file, unsigned threads) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bondpath-bench-all-" + std::to_string(threads));
    std::filesystem::remove_all(dir);
    std::ostringstream out, err;
    const auto start = Clock::now();
    const int status = bondpath::run_bondpath(
        {file, "--all", "--output-dir", dir.string(), "--threads", std::to_string(threads)}, out,
        err);
    const double t = seconds_since(start);
    std::filesystem::remove_all(dir);
    return status == 0 ? t : -1.0;
}

struct Figures {
    double full = 0.0, one = 0.0, two = 0.0, needed = 0.0;
};

// The first figure of /proc/loadavg; empty where there is none.
std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string load;
    in >> load;
    return load;
}

void print_targets(const std::map<std::string, Figures>& by_name, bool all) {
    const auto has = [&](const char* name) { return by_name.count(name) > 0; };
    if (!has("decane") || !has("cholesterol")) return;
    const Figures& decane = by_name.at("decane");
    const Figures& cholesterol = by_name.at("cholesterol");
    std::printf("\ntargets (load average %s):\n", load_average().c_str());
    std::printf("  evaluations/s, cholesterol over decane: %.2f (at least 0.7)\n",
                cholesterol.full / decane.full);
    std::printf("    the most an evaluator that takes each needed function can reach: %.2f\n",
                decane.needed / cholesterol.needed);
    if (!all) return;
    std::printf("  --all --threads 1: cholesterol %.2f s (at most 4 s)", cholesterol.one);
    if (has("c40h82")) std::printf(", c40h82 %.2f s (at most 6 s)", by_name.at("c40h82").one);
    std::printf("\n");
    for (const auto& [name, f] : by_name)
        if (f.one > 0.0 && f.two > 0.0)
            std::printf(
                "  two threads over one, %s: %.2f (at least 1.8 where two cores are free)\n",
                name.c_str(), f.one / f.two);
}

}  // namespace

int main(int argc, char** argv) {
    bool all = true;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-all") == 0)
            all = false;
        else
            files.push_back(argv[i]);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: bondpath_bench [--no-all] WAVEFUNCTION...\n");
        return 2;
    }
    const bool two_cores = std::thread::hardware_concurrency() >= 2;
    std::printf("%-18s %5s %6s %6s %5s %10s %7s %11s %8s %11s %8s %8s %6s\n", "file", "atoms",
                "funcs", "prims", "occ", "coeffs", "needed", "full eval/s", "vs first",
                "grad eval/s", "all 1t s", "all 2t s", "1t/2t");
    double first_rate = 0.0;
    std::map<std::string, Figures> by_name;
    for (const std::string& file : files) {
        const wfn::Wavefunction w = wfn::read_wavefunction_file(file);
        const wfn::OrbitalDensity field(w);
        const std::vector<wfn::Vec3> points = bond_points(w, 2000);
        const double full =
            evaluations_per_second(points, [&](const wfn::Vec3& x) { return field.evaluate(x); });
        const double gradient = evaluations_per_second(
            points, [&](const wfn::Vec3& x) { return field.evaluate_gradient(x); });
        if (first_rate == 0.0) first_rate = full;
        const double one = all ? all_time(file, 1) : 0.0;
        const double two = all && two_cores ? all_time(file, 2) : 0.0;
        char ratio[16] = "-";
        if (one > 0.0 && two > 0.0) std::snprintf(ratio, sizeof ratio, "%.2f", one / two);
        const std::vector<wfn::Vec3> sample(points.begin(), points.begin() + 200);  // of 2000
        const std::array<double, 2> needed = functions_needed(w, sample);
        char needed_text[32];
        std::snprintf(needed_text, sizeof needed_text, "%.0f/%.0f", needed[0], needed[1]);
        std::printf("%-18s %5zu %6zu %6zu %5zu %10zu %7s %11.4g %8.2f %11.4g %8.2f %8.2f %6s\n",
                    std::filesystem::path(file).filename().string().c_str(), w.nuclei.size(),
                    w.basis.functions, field.primitive_count(), field.orbital_count(),
                    field.coefficient_count(), needed_text, full, full / first_rate, gradient, one,
                    two, ratio);
        std::fflush(stdout);
        by_name[std::filesystem::path(file).stem().string()] = Figures{full, one, two, needed[0]};
    }
    print_targets(by_name, all);
    return 0;
}
