// Benchmark of the formatted checkpoint reader (figures, not a test): for every file named, its
// size and basis, and the median time of reading it from memory, alone (read_fchk) and as the
// programs read it (read_wavefunction: the reader, then the self-check of the orbitals).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "wavefunction/formats/read.hpp"

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double median_ms(F&& f, int runs) {
    std::vector<double> t;
    for (int k = 0; k < runs; ++k) {
        const auto start = Clock::now();
        f();
        t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        try {
            const wfn::Wavefunction w = wfn::read_fchk(s, argv[i]);
            std::size_t sink = 0;
            const double reader =
                median_ms([&] { sink += wfn::read_fchk(s, argv[i]).orbitals.size(); }, 21);
            const double whole =
                median_ms([&] { sink += wfn::read_wavefunction(s, argv[i]).orbitals.size(); }, 11);
            std::printf(
                "%s: %.2f MB, %zu nuclei, %zu primitives, %zu occupied orbitals (%s)\n"
                "  read_fchk %.1f ms, read_wavefunction (with the self-check) %.1f ms%s\n",
                argv[i], static_cast<double>(s.size()) / 1e6, w.nuclei.size(),
                w.basis.primitive_count(), w.orbitals.size(), w.density.name.c_str(), reader, whole,
                sink ? "" : " ");
        } catch (const wfn::FormatError& e) {
            std::printf("%s\n", e.what());
            return 1;
        }
    }
    return 0;
}
