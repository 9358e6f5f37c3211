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
// With --block FILE, the block evaluator instead (block_figures below); with --overlaps FILE,
// the atomic overlap matrices' cost per quadrature point (overlap_figures).
// Usage: bondpath_bench [--no-all] WAVEFUNCTION...
//        bondpath_bench --block WAVEFUNCTION
//        bondpath_bench --overlaps WAVEFUNCTION
#include <algorithm>
#include <array>
#include <atomic>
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

#include "bondpath/basins/overlaps.hpp"
#include "bondpath/cli/program.hpp"
#include "bondpath/topology/parallel.hpp"
#include "wavefunction/basis/shells.hpp"
#include "wavefunction/density/block_density.hpp"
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

// The block evaluator's figures for one file. The points: bricks of a 0.1-bohr grid over the
// molecule (the nuclei's box and 3 bohr beyond, as a cube file takes it), in random order so
// that a second's sample covers the whole box, and the points of a basin's quadrature (radial
// shells round each nucleus, 0.01 to 8 bohr on a logarithmic scale, each shell a spiral of
// points), cut by blocks_of. First, for scripts, the lines "block rho N", "block gradient N",
// "block hessian N" and "single hessian N" (points/s on one core, grid, default block size);
// then the table by block size, the share of the core's peak that the products reach, the
// basin points, and every core.
// Bricks of `dims` grid points in random order over the grid's box, up to `most` points, with
// the blocks that are the bricks; `total` is the whole grid's count.
struct Bricks {
    std::vector<wfn::Vec3> points;
    wfn::Blocks blocks;
    std::size_t total = 0;
};
Bricks grid_bricks(const wfn::Wavefunction& w, std::array<std::size_t, 3> dims, std::size_t most) {
    wfn::Vec3 low = w.nuclei[0].position, high = low;
    for (const wfn::Nucleus& n : w.nuclei)
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], n.position[a] - 3.0);
            high[a] = std::max(high[a], n.position[a] + 3.0);
        }
    const double h = 0.1;
    std::vector<wfn::Vec3> corners;
    for (double x = low[0]; x < high[0]; x += h * static_cast<double>(dims[0]))
        for (double y = low[1]; y < high[1]; y += h * static_cast<double>(dims[1]))
            for (double z = low[2]; z < high[2]; z += h * static_cast<double>(dims[2]))
                corners.push_back({x, y, z});
    std::mt19937 rng(3);
    std::shuffle(corners.begin(), corners.end(), rng);
    Bricks out;
    const std::size_t size = dims[0] * dims[1] * dims[2];
    out.total = corners.size() * size;
    for (const wfn::Vec3& c : corners) {
        if (out.points.size() + size > most) break;
        out.blocks.starts.push_back(out.points.size());
        for (std::size_t i = 0; i < dims[0]; ++i)
            for (std::size_t j = 0; j < dims[1]; ++j)
                for (std::size_t k = 0; k < dims[2]; ++k)
                    out.points.push_back({c[0] + h * static_cast<double>(i),
                                          c[1] + h * static_cast<double>(j),
                                          c[2] + h * static_cast<double>(k)});
    }
    out.blocks.starts.push_back(out.points.size());
    out.blocks.order.resize(out.points.size());
    for (std::size_t k = 0; k < out.points.size(); ++k) out.blocks.order[k] = k;
    return out;
}

std::vector<wfn::Vec3> basin_points(const wfn::Wavefunction& w) {
    std::vector<wfn::Vec3> points;
    const int shells = 60, per_shell = 194;
    for (const wfn::Nucleus& n : w.nuclei)
        for (int s = 0; s < shells; ++s) {
            const double r = 0.01 * std::pow(800.0, s / (shells - 1.0));
            for (int k = 0; k < per_shell; ++k) {
                const double z = 1.0 - (2.0 * k + 1.0) / per_shell;
                const double phi = 2.399963229728653 * k;  // the golden angle
                const double q = std::sqrt(1.0 - z * z);
                points.push_back({n.position[0] + r * q * std::cos(phi),
                                  n.position[1] + r * q * std::sin(phi), n.position[2] + r * z});
            }
        }
    return points;
}

// Points/s of the block evaluator over `points` in blocks (already ordered) for about a
// second, on `threads` threads; the products' multiply-adds per second on one thread.
struct BlockRate {
    double points_per_second = 0.0, products_per_second = 0.0, product_share = 0.0;
};
BlockRate block_rate(const wfn::OrbitalDensity& field, const std::vector<wfn::Vec3>& points,
                     const wfn::Blocks& blocks, wfn::Derivatives d, unsigned threads) {
    wfn::DensityValues out = wfn::sized_values(points.size(), d, false);
    const std::size_t chunk = 16;  // blocks a task
    const std::size_t tasks = (blocks.count() + chunk - 1) / chunk;
    std::atomic<std::size_t> done_points{0};
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> adds{0};
    std::atomic<double> product_seconds{0.0};
    const auto start = Clock::now();
    bondpath::parallel_for(tasks, threads, [&](std::size_t t) {
        if (stop) return;
        const wfn::BlockStats before = wfn::block_stats();
        const std::size_t first = t * chunk, last = std::min(blocks.count(), first + chunk);
        wfn::evaluate_blocks(field, points, blocks, first, last, d, out);
        const wfn::BlockStats after = wfn::block_stats();
        adds += after.multiply_adds - before.multiply_adds;
        product_seconds = product_seconds + (after.product_seconds - before.product_seconds);
        done_points += blocks.starts[last] - blocks.starts[first];
        if (seconds_since(start) > 1.0) stop = true;
    });
    const double t = seconds_since(start);
    BlockRate r;
    r.points_per_second = static_cast<double>(done_points) / t;
    r.products_per_second = static_cast<double>(adds) / std::max(1e-9, product_seconds.load());
    r.product_share = product_seconds / (t * static_cast<double>(bondpath::worker_count(threads)));
    return r;
}

// The clock of this core, from a chain of dependent integer additions (one a cycle).
double clock_hz() {
    std::uint64_t x = 0;
    const std::uint64_t n = 400000000;
    const auto start = Clock::now();
    for (std::uint64_t i = 0; i < n; ++i) {
        x += i;
        asm volatile("" : "+r"(x));
    }
    return static_cast<double>(n) / seconds_since(start);
}

int block_figures(const std::string& file) {
    const wfn::Wavefunction w = wfn::read_wavefunction_file(file);
    const wfn::OrbitalDensity field(w);
    const std::size_t most = 3000000;
    const Bricks bricks = grid_bricks(w, {4, 4, 4}, most);
    const std::vector<wfn::Vec3>& grid = bricks.points;
    const wfn::Blocks& grid_blocks = bricks.blocks;
    using D = wfn::Derivatives;
    const BlockRate rho = block_rate(field, grid, grid_blocks, D::none, 1);
    const BlockRate gradient = block_rate(field, grid, grid_blocks, D::first, 1);
    const BlockRate hessian = block_rate(field, grid, grid_blocks, D::second, 1);
    const std::vector<wfn::Vec3> sample(grid.begin(),
                                        grid.begin() + std::min<std::size_t>(grid.size(), 64000));
    const double single =
        evaluations_per_second(sample, [&](const wfn::Vec3& x) { return field.evaluate(x); });
    std::printf("block rho %.0f\nblock gradient %.0f\nblock hessian %.0f\nsingle hessian %.0f\n",
                rho.points_per_second, gradient.points_per_second, hessian.points_per_second,
                single);

    const double hz = clock_hz();
    const bool avx2 = wfn::block_code() == wfn::BlockCode::avx2;
    // The peak taken: two 256-bit FMA pipes (four doubles, a multiply-add each) with AVX2; for
    // the baseline, one 128-bit multiply and one 128-bit add a cycle (two multiply-adds), the
    // least an x86-64 core issues (cores with two of each reach twice that).
    const double peak = hz * (avx2 ? 8.0 : 2.0);
    std::printf("\n%s: %zu atoms, %zu functions, %zu occupied orbitals; grid %zu points\n",
                file.c_str(), w.nuclei.size(), w.basis.functions, field.orbital_count(),
                bricks.total);
    std::printf("core clock %.2f GHz (measured), products with %s: peak %.2e multiply-adds/s\n",
                hz * 1e-9, avx2 ? "AVX2 and FMA" : "the x86-64 baseline", peak);
    std::printf("\n%-14s %-9s %12s %10s %12s\n", "block", "order", "points/s", "products",
                "time in them");
    for (const std::array<std::size_t, 3> dims : {std::array<std::size_t, 3>{2, 2, 2},
                                                  {4, 2, 2},
                                                  {4, 4, 2},
                                                  {4, 4, 4},
                                                  {8, 4, 4},
                                                  {8, 8, 4}}) {
        const Bricks b = grid_bricks(w, dims, most);
        char shape[32];
        std::snprintf(shape, sizeof shape, "%zu (%zux%zux%zu)", dims[0] * dims[1] * dims[2],
                      dims[0], dims[1], dims[2]);
        for (const auto& [name, d] : {std::pair{"rho", D::none}, std::pair{"gradient", D::first},
                                      std::pair{"hessian", D::second}}) {
            const BlockRate r = block_rate(field, b.points, b.blocks, d, 1);
            std::printf("%-14s %-9s %12.3e %9.0f%% %11.0f%%\n", shape, name, r.points_per_second,
                        100.0 * r.products_per_second / peak, 100.0 * r.product_share);
        }
    }
    if (avx2 && wfn::use_block_code(wfn::BlockCode::baseline)) {
        std::printf("\nthe baseline code (no AVX2 or FMA), block 64, one core:\n");
        for (const auto& [name, d] : {std::pair{"rho", D::none}, std::pair{"gradient", D::first},
                                      std::pair{"hessian", D::second}}) {
            const BlockRate r = block_rate(field, grid, grid_blocks, d, 1);
            std::printf("  %-9s %12.3e points/s, products at %.0f%% of 2 multiply-adds a cycle\n",
                        name, r.points_per_second, 100.0 * r.products_per_second / (2.0 * hz));
        }
        wfn::use_block_code(wfn::BlockCode::avx2);
    }
    const std::vector<wfn::Vec3> basin = basin_points(w);
    const wfn::Blocks basin_blocks = wfn::blocks_of(basin);
    std::printf("\nbasin quadrature points (%zu), one core, block %zu:\n", basin.size(),
                wfn::default_block_size);
    for (const auto& [name, d] : {std::pair{"rho", D::none}, std::pair{"gradient", D::first},
                                  std::pair{"hessian", D::second}})
        std::printf("  %-9s %12.3e points/s\n", name,
                    block_rate(field, basin, basin_blocks, d, 1).points_per_second);
    const unsigned cores = bondpath::worker_count(0);
    std::printf("\nevery core (%u), grid, block %zu (load average %s):\n", cores,
                wfn::default_block_size, load_average().c_str());
    for (const auto& [name, d, one] :
         {std::tuple{"rho", D::none, rho}, std::tuple{"gradient", D::first, gradient},
          std::tuple{"hessian", D::second, hessian}}) {
        const BlockRate all = block_rate(field, grid, grid_blocks, d, 0);
        std::printf("  %-9s %12.3e points/s, %.1f times one core\n", name, all.points_per_second,
                    all.points_per_second / one.points_per_second);
    }
    return 0;
}
// The atomic overlap matrices' integrand (topology/overlaps.hpp) over the basin quadrature
// points above, block by block as a basin integration hands them over (each block to the basin
// of its first point's nucleus), beside the block evaluator's rho, gradient, Hessian and G at
// the same points, which the basins themselves take: points/s on `threads` threads.
double overlap_rate(const wfn::OrbitalDensity& field, const std::vector<wfn::Vec3>& points,
                    const wfn::Blocks& blocks, const std::vector<std::size_t>& basin_of,
                    std::size_t basins, unsigned threads) {
    bondpath::OverlapIntegrand integrand(field, basins);
    const unsigned workers = bondpath::worker_count(threads);
    integrand.start(workers);
    // Each block's points and weights in order (the integrand takes spans).
    std::vector<wfn::Vec3> ordered(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) ordered[k] = points[blocks.order[k]];
    const std::vector<double> weights(points.size(), 1e-3);
    std::atomic<std::size_t> done_points{0};
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> next{0};
    const auto start = Clock::now();
    const auto run = [&](unsigned thread) {
        for (std::size_t b = next++; b < blocks.count() && !stop; b = next++) {
            const std::size_t first = blocks.starts[b], count = blocks.starts[b + 1] - first;
            bondpath::BasinBlock block{
                basin_of[b], {ordered.data() + first, count}, {weights.data() + first, count}};
            integrand.add(block, thread);
            done_points += count;
            if (seconds_since(start) > 1.5) stop = true;
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < workers; ++t) pool.emplace_back(run, t);
    run(0);
    for (std::thread& t : pool) t.join();
    const double t = seconds_since(start);
    (void)integrand.result();
    return static_cast<double>(done_points) / t;
}

double kinetic_rate(const wfn::OrbitalDensity& field, const std::vector<wfn::Vec3>& points,
                    const wfn::Blocks& blocks, unsigned threads) {
    wfn::DensityValues out = wfn::sized_values(points.size(), wfn::Derivatives::second, true);
    std::atomic<std::size_t> done_points{0};
    std::atomic<bool> stop{false};
    const auto start = Clock::now();
    bondpath::parallel_for(blocks.count(), threads, [&](std::size_t b) {
        if (stop) return;
        wfn::evaluate_blocks(field, points, blocks, b, b + 1, wfn::Derivatives::second, out);
        done_points += blocks.starts[b + 1] - blocks.starts[b];
        if (seconds_since(start) > 1.5) stop = true;
    });
    return static_cast<double>(done_points) / seconds_since(start);
}

int overlap_figures(const std::string& file) {
    const wfn::Wavefunction w = wfn::read_wavefunction_file(file);
    const wfn::OrbitalDensity field(w);
    const std::vector<wfn::Vec3> points = basin_points(w);
    const wfn::Blocks blocks = wfn::blocks_of(points);
    std::vector<std::size_t> basin_of;
    for (std::size_t b = 0; b < blocks.count(); ++b) {
        const wfn::Vec3& x = points[blocks.order[blocks.starts[b]]];
        std::size_t nearest = 0;
        for (std::size_t a = 1; a < w.nuclei.size(); ++a)
            if (wfn::distance(x, w.nuclei[a].position) <
                wfn::distance(x, w.nuclei[nearest].position))
                nearest = a;
        basin_of.push_back(nearest);
    }
    const bondpath::OrbitalSets sets =
        bondpath::orbital_sets(field.orbital_occupations(), field.orbital_spins());
    std::printf(
        "%s: %zu atoms, %zu functions, %zu occupied orbitals (%s); %zu basin quadrature "
        "points, block %zu\n",
        file.c_str(), w.nuclei.size(), w.basis.functions, field.orbital_count(),
        bondpath::form_text(sets.form).c_str(), points.size(), wfn::default_block_size);
    std::printf("%-8s %16s %16s %8s\n", "threads", "basins' values/s", "overlaps/s", "ratio");
    for (const unsigned threads : {1u, 0u}) {
        const double values = kinetic_rate(field, points, blocks, threads);
        const double overlaps =
            overlap_rate(field, points, blocks, basin_of, w.nuclei.size(), threads);
        std::printf("%-8u %16.3e %16.3e %8.2f\n", bondpath::worker_count(threads), values, overlaps,
                    values / overlaps);
    }
    std::printf(
        "(ratio: the overlaps' time per point over that of rho, gradient, Hessian and G,"
        " load average %s)\n",
        load_average().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--block") == 0) return block_figures(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--overlaps") == 0) return overlap_figures(argv[2]);
    bool all = true;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-all") == 0)
            all = false;
        else
            files.push_back(argv[i]);
    }
    if (files.empty()) {
        std::fprintf(stderr,
                     "usage: bondpath_bench [--no-all] WAVEFUNCTION...\n"
                     "       bondpath_bench --block WAVEFUNCTION\n"
                     "       bondpath_bench --overlaps WAVEFUNCTION\n");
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
