// Marching squares: the segments of every cell, then the segments chained through the edges
// they share. Edges are numbered: horizontal edge (i, j) from node (i, j) to (i + 1, j) is
// j (nx - 1) + i; vertical edge (i, j) from (i, j) to (i, j + 1) comes after all horizontal
// ones, at ny (nx - 1) + j nx + i.
#include "bondpath/maps/contours.hpp"

#include <array>
#include <limits>

namespace bondpath {

namespace {

constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

struct Segment {
    std::size_t edge[2];
    bool used = false;
};

}  // namespace

std::vector<Polyline> contour_lines(const MapGrid& grid, const std::vector<double>& values,
                                    double level) {
    const std::size_t nx = grid.nx, ny = grid.ny;
    const std::size_t horizontal = ny * (nx - 1);
    const auto above = [&](std::size_t i, std::size_t j) {
        return values[grid.index(i, j)] >= level;  // NaN: below
    };
    // The crossing on an edge, and which edges cross at all.
    const auto crossing = [&](std::size_t edge) {
        std::size_t i0, j0, i1, j1;
        if (edge < horizontal) {
            j0 = j1 = edge / (nx - 1);
            i0 = edge % (nx - 1);
            i1 = i0 + 1;
        } else {
            const std::size_t k = edge - horizontal;
            j0 = k / nx;
            i0 = i1 = k % nx;
            j1 = j0 + 1;
        }
        const double f0 = values[grid.index(i0, j0)], f1 = values[grid.index(i1, j1)];
        double t = (level - f0) / (f1 - f0);
        if (!(t >= 0.0)) t = 0.0;  // a NaN node: the crossing at the node beside it
        if (!(t <= 1.0)) t = 1.0;
        const double x0 = grid.x(i0), y0 = grid.y(j0);
        return MapPoint{x0 + t * (grid.x(i1) - x0), y0 + t * (grid.y(j1) - y0)};
    };

    std::vector<Segment> segments;
    std::vector<std::array<std::size_t, 2>> at_edge(horizontal + ny * nx, {none, none});
    const auto add = [&](std::size_t a, std::size_t b) {
        const std::size_t s = segments.size();
        segments.push_back({{a, b}});
        for (const std::size_t e : {a, b}) at_edge[e][at_edge[e][0] == none ? 0 : 1] = s;
    };
    for (std::size_t j = 0; j + 1 < ny; ++j)
        for (std::size_t i = 0; i + 1 < nx; ++i) {
            // Corners counter-clockwise from (i, j); edges: bottom, right, top, left.
            const bool c0 = above(i, j), c1 = above(i + 1, j), c2 = above(i + 1, j + 1),
                       c3 = above(i, j + 1);
            const std::size_t bottom = j * (nx - 1) + i, top = (j + 1) * (nx - 1) + i;
            const std::size_t left = horizontal + j * nx + i, right = left + 1;
            const int code = (c0 ? 1 : 0) | (c1 ? 2 : 0) | (c2 ? 4 : 0) | (c3 ? 8 : 0);
            switch (code) {
                case 0:
                case 15:
                    break;
                case 1:
                case 14:
                    add(left, bottom);
                    break;
                case 2:
                case 13:
                    add(bottom, right);
                    break;
                case 3:
                case 12:
                    add(left, right);
                    break;
                case 4:
                case 11:
                    add(right, top);
                    break;
                case 6:
                case 9:
                    add(bottom, top);
                    break;
                case 7:
                case 8:
                    add(left, top);
                    break;
                case 5:
                case 10: {
                    const double centre =
                        0.25 * (values[grid.index(i, j)] + values[grid.index(i + 1, j)] +
                                values[grid.index(i + 1, j + 1)] + values[grid.index(i, j + 1)]);
                    // The centre on the side of corner 0: corner 0 and 2 joined through it.
                    if ((centre >= level) == c0) {
                        add(left, top);
                        add(bottom, right);
                    } else {
                        add(left, bottom);
                        add(right, top);
                    }
                    break;
                }
                default:
                    break;
            }
        }

    // Chains: from a segment, along the edge it shares with the next, both ways.
    std::vector<Polyline> lines;
    const auto other = [&](std::size_t s, std::size_t edge) {
        const std::array<std::size_t, 2>& pair = at_edge[edge];
        return pair[0] == s ? pair[1] : pair[0];
    };
    // Open chains start at segments with a free end (at the border), closed ones after.
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t s = 0; s < segments.size(); ++s) {
            if (segments[s].used) continue;
            std::size_t start_edge = segments[s].edge[0];
            if (pass == 0) {
                if (other(s, segments[s].edge[0]) == none)
                    start_edge = segments[s].edge[0];
                else if (other(s, segments[s].edge[1]) == none)
                    start_edge = segments[s].edge[1];
                else
                    continue;
            }
            Polyline line;
            line.points.push_back(crossing(start_edge));
            std::size_t current = s, edge = start_edge;
            // Each segment is used once: the walk has at most segments.size() steps.
            while (current != none && !segments[current].used) {
                segments[current].used = true;
                const Segment& seg = segments[current];
                edge = seg.edge[0] == edge ? seg.edge[1] : seg.edge[0];
                line.points.push_back(crossing(edge));
                current = other(current, edge);
            }
            lines.push_back(std::move(line));
        }
    return lines;
}

std::vector<double> default_levels() {
    // As literals, so that each is the double nearest its decimal text.
    return {1e-3, 2e-3, 4e-3, 8e-3, 1e-2, 2e-2, 4e-2, 8e-2, 1e-1, 2e-1,
            4e-1, 8e-1, 1.0,  2.0,  4.0,  8.0,  10.0, 20.0, 40.0, 80.0};
}

}  // namespace bondpath
