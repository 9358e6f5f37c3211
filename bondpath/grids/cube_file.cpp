// The cube writer: the header by snprintf, the values formatted a slab of x at a time on every
// core and handed to the atomic writer in order.
#include "bondpath/grids/cube_file.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "bondpath/report/report_file.hpp"
#include "bondpath/topology/parallel.hpp"

namespace bondpath {

namespace {

// Builds cube text from a grid, its atoms and one float a point. The header goes to the sink
// first, then the values, batch by batch: each slab of constant x is formatted into its own string
// in parallel, and the strings are passed on in x order once the batch is done. The size check
// throws before the writer is called. Title and comment lose their line breaks because a reader
// finds the atom count by its place on the third line.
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
    // The count leaves out the same ghosts as the atom list below; a reader takes exactly this
    // many atom lines before the values begin.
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
                const std::string& comment, unsigned threads) {
    if (values.size() != grid.points())
        throw std::logic_error("a cube of " + std::to_string(values.size()) +
                               " values for a grid of " + std::to_string(grid.points()));
    // The text of a batch of x slabs formatted on every core, one string a slab, then written
    // in order; a batch holds some 32 MB of text.
    const std::size_t nz = grid.n[2], slab = grid.n[1] * nz;
    // A value takes 13 characters and at most one line end, hence 14. A slab of 100 x 100 points
    // is 140,000 characters, which gives 33,554,432 / 140,000 = 239 slabs a batch; a slab beyond
    // the budget still gets a batch of one.
    const std::size_t batch =
        std::max<std::size_t>(1, (32u << 20) / (14 * std::max<std::size_t>(slab, 1)));
    write_atomically(path, [&](const ReportSink& sink) {
        sink(cube_header(grid, mol, title, comment));
        std::vector<std::string> text(batch);
        for (std::size_t first = 0; first < grid.n[0]; first += batch) {
            const std::size_t count = std::min(batch, grid.n[0] - first);
            parallel_for(count, threads, [&](std::size_t b) {
                std::string& out = text[b];
                out.clear();
                out.reserve(slab * 14 + grid.n[1]);
                char number[32];
                for (std::size_t j = 0; j < grid.n[1]; ++j) {
                    const float* v = values.data() + (first + b) * slab + j * nz;
                    for (std::size_t k = 0; k < nz; ++k) {
                        const int length = std::snprintf(number, sizeof number, "%13.5E",
                                                         static_cast<double>(v[k]));
                        out.append(number, static_cast<std::size_t>(length));
                        // With nz = 8 the lines hold 6 and 2 values; with nz = 12 both conditions
                        // meet at k = 11 and still give one line end.
                        if (k % 6 == 5 || k + 1 == nz) out += '\n';
                    }
                }
            });
            // Only the first count strings are sent: in a short last batch the rest still hold
            // text of the batch before.
            for (std::size_t b = 0; b < count; ++b) sink(text[b]);
        }
    });
}

}  // namespace bondpath
