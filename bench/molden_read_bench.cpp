// Benchmark of reading Molden files (figures, not a test): for every file named, its size, the
// median wall time of read_wavefunction over repeated runs (parse, convention choice in the
// contracted basis, expansion to primitives and the primitive-level self-check), and the
// writer and conventions the reader reported. Without arguments: the example Molden files.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "wavefunction/formats/read.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> files(argv + 1, argv + argc);
    if (files.empty())
        for (const auto& e : std::filesystem::directory_iterator(BENCH_WAVEFUNCTIONS_DIR))
            if (e.path().extension() == ".molden") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    std::printf("%-40s %10s %10s  %s\n", "file", "bytes", "ms/read", "conventions");
    for (const std::string& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream buf;
        buf << in.rdbuf();
        const std::string text = buf.str();
        std::vector<double> ms;
        std::string conventions;
        try {
            for (int run = 0; run < 15; ++run) {
                const auto start = std::chrono::steady_clock::now();
                const wfn::Wavefunction w = wfn::read_wavefunction(text, path);
                ms.push_back(std::chrono::duration<double, std::milli>(
                                 std::chrono::steady_clock::now() - start)
                                 .count());
                conventions = w.conventions;
            }
        } catch (const wfn::FormatError& e) {
            std::printf("%-40s %10zu %10s  %s\n", path.c_str(), text.size(), "error", e.what());
            continue;
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%-40s %10zu %10.2f  %s\n",
                    std::filesystem::path(path).filename().string().c_str(), text.size(),
                    ms[ms.size() / 2], conventions.c_str());
    }
}
