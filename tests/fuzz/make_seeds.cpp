// Writes the fuzzing seeds made from the test fixtures into the folder given:
// small reports that reach every pass, each with dialog answers in front.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/report_builder.hpp"

using namespace report;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    // The bcp sits at the origin with the atoms 1.25 either side along z; the last two seeds add
    // their own point blocks to this.
    const std::string head = title("C(1)-C(2)") + summary(cp_row(1, 0, 0, 0)) +
                             atom_row(1, "C(1)", 0, 0, -1.25) + atom_row(2, "C(2)", 0, 0, 1.25);
    // fuzz_run takes two lines off the front, the names and the reverse answer, so "\nn\n" means
    // no names and no reversal. In "dropped" the first block has neither density nor Hessian, and
    // its position returns complete at the end; "unended-block" stops after a density line.
    const struct {
        const char* name;
        std::string text;
    } seeds[] = {
        {"twisted-au", "\nn\n" + twisted_report(" Quantities are in atomic units\n")},
        {"twisted-plane", "C(1) C(2) H(1) H(2)\ny\n" + twisted_report("")},
        {"twisted-pair", "c(1),c(2)\nn\n" + twisted_report(" Quantities are in e/Ang\n")},
        {"cancel", "CANCEL\nn\n" + twisted_report(" Quantities are in atomic units\n")},
        {"dropped", "\nn\n" + head + point_line(0, 0, 0) + " Property : x\n" + block_end() +
                        point(0, 0, 0.1, 0.3, -2, -1, 4) + point(0, 0, 0, 0.3, -2, -1, 4)},
        {"unended-block", "\nn\n" + head + point(0, 0, 0, 0.3, -2, -1, 4) + point_line(0, 0, 0.1) +
                              density_line(0.2)},
    };
    for (const auto& seed : seeds) {
        // Binary mode keeps each newline a single byte on every platform.
        std::ofstream out(folder + "/" + seed.name, std::ios::binary);
        out << seed.text;
    }
    return 0;
}
