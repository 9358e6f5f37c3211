// The cube writer: the header by snprintf, the values a row of z at a time into a buffer that
// goes to the atomic writer a megabyte at a time.
#include "bondpath/grids/cube_file.hpp"

#include <cstdio>
#include <stdexcept>

#include "bondpath/report/report_file.hpp"

namespace bondpath {

namespace {

std::string one_line(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

}  // namespace

std::string cube_header(const BoxGrid& grid, const Molecule& mol, const std::string& title,
                        const std::string& comment) {
    std::string out = one_line(title) + "\n" + one_line(comment) + "\n";
    std::size_t atoms = 0;
    for (const Atom& a : mol.atoms) atoms += a.ghost ? 0 : 1;
    char line[128];
    std::snprintf(line, sizeof line, "%5zu%12.6f%12.6f%12.6f\n", atoms, grid.origin[0],
                  grid.origin[1], grid.origin[2]);
    out += line;
    for (int d = 0; d < 3; ++d) {
        std::snprintf(line, sizeof line, "%5zu%12.6f%12.6f%12.6f\n", grid.n[d],
                      d == 0 ? grid.spacing : 0.0, d == 1 ? grid.spacing : 0.0,
                      d == 2 ? grid.spacing : 0.0);
        out += line;
    }
    for (const Atom& a : mol.atoms) {
        if (a.ghost) continue;
        std::snprintf(line, sizeof line, "%5d%12.6f%12.6f%12.6f%12.6f\n", a.atomic_number,
                      static_cast<double>(a.atomic_number), a.position[0], a.position[1],
                      a.position[2]);
        out += line;
    }
    return out;
}

void write_cube(const std::filesystem::path& path, const BoxGrid& grid, const Molecule& mol,
                const std::vector<float>& values, const std::string& title,
                const std::string& comment) {
    if (values.size() != grid.points())
        throw std::logic_error("a cube of " + std::to_string(values.size()) +
                               " values for a grid of " + std::to_string(grid.points()));
    write_atomically(path, [&](const ReportSink& sink) {
        std::string buffer = cube_header(grid, mol, title, comment);
        char number[32];
        const std::size_t nz = grid.n[2];
        for (std::size_t row = 0; row < grid.n[0] * grid.n[1]; ++row) {
            const float* v = values.data() + row * nz;
            for (std::size_t k = 0; k < nz; ++k) {
                const int length =
                    std::snprintf(number, sizeof number, "%13.5E", static_cast<double>(v[k]));
                buffer.append(number, static_cast<std::size_t>(length));
                if (k % 6 == 5 || k + 1 == nz) buffer += '\n';
            }
            if (buffer.size() > (1u << 20)) {
                sink(buffer);
                buffer.clear();
            }
        }
        sink(buffer);
    });
}

}  // namespace bondpath
