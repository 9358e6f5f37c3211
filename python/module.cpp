// The Python module bondpath: a wavefunction file read as the programs read it, its density at
// arrays of points through the block evaluator (on every core, the GIL released), and the
// molecular graph and one bond's profile as pandas tables. The tables are the programs' own
// CSV text (graph_files.hpp, energy.hpp) parsed by pandas, so that their numbers are the files'
// to the last digit; nothing here computes what the libraries compute. Atomic units throughout,
// as in the CSV files.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "bondpath/cli/load.hpp"
#include "bondpath/report/energy.hpp"
#include "bondpath/report/graph_files.hpp"
#include "bondpath/report/report_header.hpp"
#include "bondpath/report/report_writer.hpp"
#include "bondpath/topology/energy.hpp"
#include "bondpath/topology/graph.hpp"
#include "bondpath/topology/newton.hpp"
#include "bondpath/topology/parallel.hpp"
#include "wavefunction/check/self_check.hpp"
#include "wavefunction/density/block_density.hpp"
#include "wavefunction/format_error.hpp"

namespace py = pybind11;

namespace {

using bondpath::Vec3;
using wfn::Mat3;

// Blocks handed to a thread at a time, at most: enough that a task outlasts its scheduling,
// few enough that the cores finish together (the bench's choice).
constexpr std::size_t blocks_per_task = 16;

// A numpy array over a vector it owns: no copy of the values the evaluator wrote.
template <typename T>
py::array owned_array(std::vector<T>&& values, std::vector<py::ssize_t> shape) {
    auto* held = new std::vector<T>(std::move(values));
    py::capsule free(held, [](void* p) { delete static_cast<std::vector<T>*>(p); });
    return py::array_t<double>(shape, reinterpret_cast<double*>(held->data()), free);
}

py::object read_csv(const std::string& text) {
    const py::object io = py::module_::import("io");
    const py::object pandas = py::module_::import("pandas");
    // The round-trip parser: every number is the double its text names.
    return pandas.attr("read_csv")(io.attr("StringIO")(text),
                                   py::arg("float_precision") = "round_trip");
}

// The (n, 3) array of points as the evaluator takes them.
std::vector<Vec3> points_of(
    const py::array_t<double, py::array::c_style | py::array::forcecast>& a) {
    if (a.ndim() != 2 || a.shape(1) != 3)
        throw py::value_error("points must be an (n, 3) array of x, y, z in bohr");
    const std::size_t n = static_cast<std::size_t>(a.shape(0));
    std::vector<Vec3> points(n);
    const double* data = a.data();
    for (std::size_t i = 0; i < n; ++i) points[i] = {data[3 * i], data[3 * i + 1], data[3 * i + 2]};
    return points;
}

unsigned threads_of(const std::optional<int>& threads) {
    if (!threads) return 0;
    if (*threads < 1) throw py::value_error("threads must be at least 1 (None: every core)");
    return static_cast<unsigned>(*threads);
}

// Points a slab at least, and the slabs of a large call.
constexpr std::size_t slab_points = 4096;
constexpr std::size_t slabs_of_large_calls = 16;

// The blocks of many points, made on the threads: the points cut into slabs across the longest
// side of their box, each slab cut into blocks by blocks_of (its Morton order) on a thread of
// its own. A million points take blocks_of a fifth of a second on one core, a tenth of the
// evaluation of rho alone on every core. The slabs do not depend on the threads, so neither do
// the blocks nor the values; a call of fewer than 16 slabs' points is cut by blocks_of alone.
wfn::Blocks blocks_in_slabs(const std::vector<Vec3>& points, unsigned threads) {
    const std::size_t n = points.size();
    if (n < slabs_of_large_calls * slab_points) return wfn::blocks_of(points);
    Vec3 low = points[0], high = points[0];
    for (const Vec3& p : points)
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], p[a]);
            high[a] = std::max(high[a], p[a]);
        }
    int axis = 0;
    for (int a = 1; a < 3; ++a)
        if (high[a] - low[a] > high[axis] - low[axis]) axis = a;
    const double width = high[axis] - low[axis];
    const std::size_t slabs = slabs_of_large_calls;
    const auto slab_of = [&](const Vec3& p) {
        const double f = width > 0.0 ? (p[axis] - low[axis]) / width : 0.0;
        return std::min(slabs - 1, static_cast<std::size_t>(f * static_cast<double>(slabs)));
    };
    std::vector<std::vector<std::size_t>> members(slabs);
    for (std::size_t i = 0; i < n; ++i) members[slab_of(points[i])].push_back(i);
    std::vector<wfn::Blocks> parts(slabs);
    bondpath::parallel_for(slabs, threads, [&](std::size_t s) {
        std::vector<Vec3> mine(members[s].size());
        for (std::size_t k = 0; k < mine.size(); ++k) mine[k] = points[members[s][k]];
        parts[s] = wfn::blocks_of(mine);
        for (std::size_t& i : parts[s].order) i = members[s][i];
        std::vector<std::size_t>().swap(members[s]);
    });
    wfn::Blocks out;
    out.order.reserve(n);
    for (wfn::Blocks& part : parts) {
        const std::size_t offset = out.order.size();
        out.order.insert(out.order.end(), part.order.begin(), part.order.end());
        for (std::size_t b = 0; b < part.count(); ++b)
            out.starts.push_back(offset + part.starts[b]);
        std::vector<std::size_t>().swap(part.order);
    }
    out.starts.push_back(n);
    return out;
}

struct Graph {
    py::object bonds, critical_points;
    py::list paths;
    long poincare_hopf = 0;
    std::string counts;
};

class Wavefunction {
  public:
    Wavefunction(const std::string& path, const std::string& density)
        : input_(path), loaded_(bondpath::load_molecule(path, density)), field_(loaded_.w) {}

    py::object atoms() const {
        py::list name, element, z, x, y, zc;
        for (std::size_t i = 0; i < loaded_.mol.atoms.size(); ++i) {
            const bondpath::Atom& a = loaded_.mol.atoms[i];
            name.append(a.label);
            element.append(loaded_.w.nuclei[i].symbol);
            z.append(a.atomic_number);
            x.append(a.position[0]);
            y.append(a.position[1]);
            zc.append(a.position[2]);
        }
        py::dict columns;
        columns["name"] = name;
        columns["element"] = element;
        columns["Z"] = z;
        columns["x"] = x;
        columns["y"] = y;
        columns["z"] = zc;
        return py::module_::import("pandas").attr("DataFrame")(columns);
    }

    // The overlaps of the orbitals count them: measured once, when first asked for.
    double n_electrons() const {
        if (!electrons_) electrons_ = wfn::measure_orbitals(loaded_.w).electrons;
        return *electrons_;
    }

    double charge() const {
        const wfn::Wavefunction& w = loaded_.w;
        if (w.net_charge) return *w.net_charge;
        return w.implied_charge.value_or(0);
    }

    py::dict notes() const {
        const wfn::Wavefunction& w = loaded_.w;
        py::dict d;
        d["density"] = w.density.name;
        d["density_note"] = bondpath::density_caveat(w);
        d["conventions"] = w.conventions;
        d["cores_added"] = w.cores_added;
        d["elements_told"] = w.elements_told;
        d["summary"] = bondpath::density_notes(w);
        return d;
    }

    // The values at every point into `to` (arrays of one entry a point, each written whole),
    // blocks shared out over the threads, without the GIL.
    void evaluate_into(const std::vector<Vec3>& points, wfn::Derivatives d,
                       const wfn::BlockOutput& to, unsigned threads) const {
        py::gil_scoped_release free_python;
        const wfn::Blocks blocks = blocks_in_slabs(points, threads);
        // Fewer blocks a task where there are few, so that every worker has several tasks.
        const std::size_t workers = bondpath::worker_count(threads);
        const std::size_t chunk =
            std::clamp<std::size_t>(blocks.count() / (4 * workers), 1, blocks_per_task);
        const std::size_t tasks = (blocks.count() + chunk - 1) / chunk;
        bondpath::parallel_for(tasks, threads, [&](std::size_t t) {
            wfn::evaluate_blocks(field_, points, blocks, t * chunk, (t + 1) * chunk, d, to);
        });
    }

    wfn::DensityValues evaluate(const std::vector<Vec3>& points, wfn::Derivatives d, bool kinetic,
                                unsigned threads) const {
        wfn::DensityValues out = wfn::sized_values(points.size(), d, kinetic);
        wfn::BlockOutput to;
        to.rho = out.rho.data();
        to.gradient = out.gradient.empty() ? nullptr : out.gradient.data();
        to.hessian = out.hessian.empty() ? nullptr : out.hessian.data();
        to.kinetic = out.kinetic.empty() ? nullptr : out.kinetic.data();
        evaluate_into(points, d, to, threads);
        return out;
    }

    py::dict density(const py::array_t<double, py::array::c_style | py::array::forcecast>& a,
                     int derivatives, const std::optional<int>& threads) const {
        if (derivatives < 0 || derivatives > 2)
            throw py::value_error(
                "derivatives must be 0 (rho), 1 (and the gradient) or 2 (and "
                "the Hessian)");
        const std::vector<Vec3> points = points_of(a);
        const auto n = static_cast<py::ssize_t>(points.size());
        const auto d = static_cast<wfn::Derivatives>(derivatives);
        // The arrays are numpy's from the start, left uninitialised: the blocks write every
        // number, and the pages are first touched on the threads that fill them (a serial
        // clearing of a million points' Hessians took as long as their evaluation on every
        // core).
        py::dict out;
        py::array_t<double> rho(std::vector<py::ssize_t>{n});
        wfn::BlockOutput to;
        to.rho = rho.mutable_data();
        out["rho"] = rho;
        if (derivatives >= 1) {
            py::array_t<double> gradient(std::vector<py::ssize_t>{n, 3});
            to.gradient = reinterpret_cast<Vec3*>(gradient.mutable_data());
            out["gradient"] = gradient;
        }
        if (derivatives == 2) {
            py::array_t<double> hessian(std::vector<py::ssize_t>{n, 3, 3});
            to.hessian = reinterpret_cast<wfn::Mat3*>(hessian.mutable_data());
            out["hessian"] = hessian;
        }
        static_assert(sizeof(Vec3) == 3 * sizeof(double) &&
                      sizeof(wfn::Mat3) == 9 * sizeof(double));
        evaluate_into(points, d, to, threads_of(threads));
        return out;
    }

    py::dict energy_densities(
        const py::array_t<double, py::array::c_style | py::array::forcecast>& a,
        const std::optional<int>& threads) const {
        const std::vector<Vec3> points = points_of(a);
        const std::size_t n = points.size();
        wfn::DensityValues v =
            evaluate(points, wfn::Derivatives::second, true, threads_of(threads));
        std::vector<double> g(n), pv(n), h(n);
        for (std::size_t i = 0; i < n; ++i) {
            wfn::DensityPoint p;
            p.rho = v.rho[i];
            p.hessian = v.hessian[i];
            p.kinetic = v.kinetic[i];
            const bondpath::EnergyDensities e = bondpath::energy_densities(p);
            g[i] = e.g;
            pv[i] = e.v;
            h[i] = e.h;
        }
        const py::ssize_t len = static_cast<py::ssize_t>(n);
        py::dict out;
        out["G"] = owned_array(std::move(g), {len});
        out["V"] = owned_array(std::move(pv), {len});
        out["H"] = owned_array(std::move(h), {len});
        return out;
    }

    Graph graph(const std::optional<int>& threads, double spacing) const {
        bondpath::GraphOptions options;
        options.spacing = spacing;
        options.threads = threads_of(threads);
        bondpath::MolecularGraph g;
        std::string bonds, points;
        {
            py::gil_scoped_release free_python;
            g = bondpath::find_molecular_graph(field_, loaded_.mol, options);
            bonds = bondpath::bonds_csv(g, loaded_.mol, false);
            points = bondpath::critical_points_csv(g, false);
        }
        Graph out;
        out.bonds = read_csv(bonds);
        out.critical_points = read_csv(points);
        for (const bondpath::Bond& b : g.bonds) {
            // From atom1 to atom2 through the bcp, which both halves start at.
            std::vector<Vec3> path;
            for (auto p = b.back.rbegin(); p != b.back.rend(); ++p) path.push_back(p->position);
            for (std::size_t k = b.back.empty() ? 0 : 1; k < b.forward.size(); ++k)
                path.push_back(b.forward[k].position);
            const auto m = static_cast<py::ssize_t>(path.size());
            out.paths.append(owned_array(std::move(path), {m, 3}));
        }
        out.poincare_hopf = g.poincare_hopf_sum();
        out.counts = bondpath::counts_line(g);
        return out;
    }

    py::object bond(const std::string& first, const std::string& second, double spacing) const {
        const bondpath::Molecule& mol = loaded_.mol;
        const std::size_t a = atom_named(first), b = atom_named(second);
        if (a == b) throw py::value_error(first + " and " + second + " name the same atom");
        for (const std::size_t i : {a, b})
            if (mol.atoms[i].ghost)
                throw py::value_error(mol.atoms[i].label +
                                      " is a ghost atom: no bond path ends there");
        std::string energy;
        std::vector<Vec3> values;        // lambda1..3 of each row
        std::vector<char> forward_rows;  // whether each row is on the forward profile
        {
            py::gil_scoped_release free_python;
            bondpath::ReportOptions options;
            options.spacing = spacing;
            options.first_atom = a;
            options.second_atom = b;
            const bondpath::ReportText text =
                bondpath::bond_report_text(loaded_.w, field_, mol, a, b, input_);
            const bondpath::ReportSink to_energy = [&](std::string_view s) { energy += s; };
            const bondpath::ReportSink nowhere = [](std::string_view) {};
            const auto write = [&](const bondpath::TracedPaths& traced) {
                energy.clear();
                values.clear();
                forward_rows.clear();
                bondpath::EnergyTable table(false, to_energy);
                bondpath::write_report(
                    mol, options, text, nowhere, traced,
                    [&](const bondpath::CriticalPoint& bcp, const bondpath::PathPoint& point,
                        bool forward) {
                        table.add(bcp, point, forward);
                        values.push_back(bondpath::symmetric_eigen(point.property.hessian).values);
                        forward_rows.push_back(forward ? 1 : 0);
                    });
                table.finish();
            };
            bondpath::TracedPaths traced;
            try {
                traced = bondpath::trace_bond(field_, mol, a, b, spacing);
            } catch (const bondpath::NoBondPath& e) {
                // As the two-atom call: the molecular graph near the two atoms may have their
                // bcp where the search from the midpoint finds none.
                const bondpath::GraphBetween near =
                    bondpath::graph_between(field_, mol, a, b, spacing);
                if (!near.bond) throw;
                const bool as_found = near.bond->a == a;
                traced = bondpath::TracedPaths{near.bond->bcp,
                                               as_found ? near.bond->back : near.bond->forward,
                                               as_found ? near.bond->forward : near.bond->back};
            }
            write(traced);
        }
        py::object table = read_csv(energy);
        std::vector<double> l1, l2, l3, eps;
        for (const Vec3& v : values) {
            l1.push_back(v[0]);
            l2.push_back(v[1]);
            l3.push_back(v[2]);
            // Undefined where lambda2 >= 0, as profile.csv leaves it.
            eps.push_back(v[1] < 0.0 ? bondpath::ellipticity(v) : std::nan(""));
        }
        const auto column = [&](const char* name, int at, std::vector<double>&& c) {
            const auto n = static_cast<py::ssize_t>(c.size());
            table.attr("insert")(at, name, owned_array(std::move(c), {n}));
        };
        column("lambda1", 6, std::move(l1));
        column("lambda2", 7, std::move(l2));
        column("lambda3", 8, std::move(l3));
        column("ellipticity", 9, std::move(eps));
        // Along the path from atom1 to atom2, the bcp once (both halves start there).
        std::vector<py::ssize_t> order;
        std::size_t back = 0;
        while (back < forward_rows.size() && forward_rows[back] == 0) ++back;
        for (std::size_t k = back; k-- > 0;) order.push_back(static_cast<py::ssize_t>(k));
        for (std::size_t k = back + (back > 0 ? 1 : 0); k < forward_rows.size(); ++k)
            order.push_back(static_cast<py::ssize_t>(k));
        return table.attr("iloc")[py::cast(order)].attr("reset_index")(py::arg("drop") = true);
    }

    std::string repr() const {
        return "<bondpath.Wavefunction " + input_ + ": " +
               std::to_string(loaded_.mol.atoms.size()) + " atoms, " + loaded_.w.density.name +
               " density>";
    }

  private:
    // An atom by its label in any letter case ("C1", "c1") or its number from 1, as the
    // program's command line names them.
    std::size_t atom_named(const std::string& name) const {
        const bondpath::Molecule& mol = loaded_.mol;
        const auto lower = [](std::string s) {
            for (char& c : s)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            return s;
        };
        for (std::size_t i = 0; i < mol.atoms.size(); ++i)
            if (lower(mol.atoms[i].label) == lower(name)) return i;
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos &&
            name.size() < 10) {
            const std::size_t k = std::stoul(name);
            if (k >= 1 && k <= mol.atoms.size()) return k - 1;
        }
        std::string list;
        for (std::size_t i = 0; i < mol.atoms.size() && i < 40; ++i)
            list += " " + mol.atoms[i].label;
        if (mol.atoms.size() > 40) list += " ...";
        throw py::key_error("no atom '" + name + "' in " + input_ + " (its atoms are" + list + ")");
    }

    std::string input_;
    bondpath::LoadedMolecule loaded_;
    wfn::OrbitalDensity field_;
    mutable std::optional<double> electrons_;
};

}  // namespace

PYBIND11_MODULE(bondpath, m) {
    m.doc() =
        "The electron density of a wavefunction file and its topology (QTAIM): the density and "
        "its derivatives at arrays of points, the molecular graph and the profile of a bond, "
        "as numpy arrays and pandas tables.\n\n"
        "Everything is in atomic units, as in bondpath's CSV files: lengths in bohr, rho in "
        "e/bohr^3, its gradient in e/bohr^4, the Hessian and the Laplacian in e/bohr^5, the "
        "energy densities G, V, H in hartree/bohr^3 (the columns named _angstrom and the x, y, "
        "z of a bond's profile excepted, as energy.csv has them).\n\n"
        "    import bondpath\n"
        "    wf = bondpath.read('ethene.wfn')\n"
        "    g = wf.graph()\n"
        "    print(g.bonds[['bond', 'rho', 'ellipticity']])\n"
        "    d = wf.density(points)   # points: an (n, 3) array in bohr\n";

    m.attr("__version__") = BONDPROFILE_VERSION;

    static py::exception<wfn::FormatError> format_error(m, "FormatError", PyExc_ValueError);
    format_error.doc() =
        "A wavefunction file that cannot be read as it stands: broken, of an unknown format, "
        "or failing the self-check. The message is the program's: the file, and where a reader "
        "knows them, the line and what was expected there.";
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const wfn::FormatError& e) {
            format_error(e.what());
        } catch (const bondpath::NoBondPath& e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        }
    });

    py::class_<Graph>(m, "Graph",
                      "The molecular graph: its bonds and critical points as bondpath --all "
                      "writes them to bonds.csv and critical_points.csv.")
        .def_readonly("bonds", &Graph::bonds,
                      "DataFrame: one row per bond, the columns of bonds.csv (positions in bohr, "
                      "rho, the Laplacian and the curvatures lambda1..3 at the bcp, the "
                      "ellipticity, the lengths gbl and bpl, G, V, H and |V|/G).")
        .def_readonly("critical_points", &Graph::critical_points,
                      "DataFrame: the bond, ring and cage points, the columns of "
                      "critical_points.csv (type, x, y, z in bohr, rho, laplacian, G, V, H).")
        .def_readonly("paths", &Graph::paths,
                      "list of (m, 3) arrays, one per row of bonds: the bond path from atom1 "
                      "through the bcp to atom2, in bohr.")
        .def_readonly("poincare_hopf", &Graph::poincare_hopf,
                      "n - b + r - c over the critical points found: 1 for a complete graph of "
                      "a molecule.")
        .def_readonly("counts", &Graph::counts,
                      "The counts of the critical points, as bondpath --all prints them.")
        .def("__repr__", [](const Graph& g) { return "<bondpath.Graph: " + g.counts + ">"; });

    py::class_<Wavefunction>(m, "Wavefunction",
                             "A wavefunction file read and checked as bondpath reads it, "
                             "valence-only atoms given model cores. Make one with "
                             "bondpath.read().")
        .def_property_readonly(
            "atoms", &Wavefunction::atoms,
            "DataFrame of the atoms: name (as the reports label them, 'C1'), element, Z, and "
            "the position x, y, z in bohr.")
        .def_property_readonly("n_electrons", &Wavefunction::n_electrons,
                               "Electrons the density holds (occupations and model cores).")
        .def_property_readonly(
            "charge", &Wavefunction::charge,
            "The molecule's charge: as the file states it, else as its electrons imply it.")
        .def_property_readonly(
            "notes", &Wavefunction::notes,
            "What the reader and the self-check said, a dict of str: density (the density "
            "used), density_note, conventions (the writer's conventions applied), cores_added, "
            "elements_told, and summary (the notes bondpath prints); empty where nothing.")
        .def("density", &Wavefunction::density, py::arg("points"), py::arg("derivatives") = 2,
             py::arg("threads") = py::none(),
             "The density at many points at once (the block evaluator), on `threads` threads "
             "(None: every core), the GIL released.\n\n"
             "points: an (n, 3) array of x, y, z in bohr.\n"
             "derivatives: 0 for rho alone, 1 with the gradient, 2 with the Hessian too.\n"
             "Returns a dict of numpy arrays: 'rho' (n,) in e/bohr^3, 'gradient' (n, 3) in "
             "e/bohr^4, 'hessian' (n, 3, 3) in e/bohr^5.")
        .def("energy_densities", &Wavefunction::energy_densities, py::arg("points"),
             py::arg("threads") = py::none(),
             "The energy densities at an (n, 3) array of points in bohr, in hartree/bohr^3: a "
             "dict of numpy arrays 'G' (kinetic, positive definite), 'V' (potential, "
             "Laplacian/4 - 2G by the local virial theorem) and 'H' (total, G + V).")
        .def("graph", &Wavefunction::graph, py::kw_only(), py::arg("threads") = py::none(),
             py::arg("spacing") = 0.05,
             "The molecular graph, as bondpath --all finds it, on `threads` threads (None: "
             "every core), the bond paths traced with `spacing` bohr between points. Returns "
             "a Graph.")
        .def("bond", &Wavefunction::bond, py::arg("atom1"), py::arg("atom2"), py::kw_only(),
             py::arg("spacing") = 0.05,
             "The profile of one bond along its path, from atom1 through the bcp to atom2, as "
             "bondpath ATOM1 ATOM2 traces it (`spacing` bohr between points). Atoms by label in "
             "any case ('C1') or by number from 1.\n\n"
             "A DataFrame with the columns of energy.csv, the curvatures of profile.csv "
             "inserted: distance_angstrom (from the bcp, negative toward atom1), x, y, z "
             "(Angstrom), rho, laplacian, lambda1, lambda2, lambda3, ellipticity (NaN where "
             "lambda2 >= 0), g_kinetic, v_potential, h_energy, abs_v_over_g (atomic units). "
             "Raises ValueError when the two atoms have no bond path.")
        .def("__repr__", &Wavefunction::repr);

    m.def(
        "read",
        [](const std::string& path, const std::optional<std::string>& density) {
            py::gil_scoped_release free_python;
            return std::make_unique<Wavefunction>(path, density.value_or(""));
        },
        py::arg("path"), py::arg("density") = py::none(),
        "Reads and checks a wavefunction file (.wfn, .wfx, Molden, .fchk) as bondpath does.\n\n"
        "density: for a formatted checkpoint holding several, the one to use (scf, mp2, mp3, "
        "cc, ci); None for the most correlated one it holds.\n"
        "Raises FormatError, with the program's message, for a file that does not read.");
}
