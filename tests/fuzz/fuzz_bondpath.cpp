// Fuzz target over the whole bondpath run, in-process: the file is read and self-checked as the
// program reads it, then the program's own run_request writes the report and energy table of
// the bond between the first two atoms and, on small models, the folder of --all. The first
// byte of an input picks the options (its value mod 3: --units au, eang or none; its value / 3,
// odd: --density scf); the rest is the file. Each run evaluates the density through a
// CountedField with a limit far above what a run of a real molecule needs: a run that spends
// it has a loop that ends only by its bound, and the target stops on it as on a crash.
// Asserted besides: a file that does not read fails with a FormatError naming it; a run ends
// with status 0 and its files, status 2 and the usage lines for an atom that the file lacks,
// or status 1 and one line "bondpath: ..." on standard error; and
// bondprofile, run in-process on the report written (no reference atoms), reads every point
// of it without a read error and finishes.
// Built with libFuzzer, and as a plain program that replays the saved corpus.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bondpath/cli/counted_field.hpp"
#include "bondpath/cli/program.hpp"
#include "tests/scratch_dir.hpp"
#include "tests/test_platform.hpp"
#include "text/report_format.hpp"
#include "wavefunction/formats/read.hpp"

namespace fs = std::filesystem;

namespace {

// Evaluations allowed: the bond (its bcp and two paths) and --all. Runs of real files and of
// the inputs of a first campaign took at most 1823 (a bond) and 3852 (--all on four atoms);
// a path that creeps at a maximum until the bound of its Runge-Kutta attempts takes 70000.
constexpr std::size_t bond_limit = 50'000;
constexpr std::size_t all_limit = 60'000;
// Models run at all, and through --all, by their size: primitives times (orbitals + 1), the
// work of one evaluation, and atoms. A larger model still goes through the reader and the
// self-check; its run would take seconds at these limits.
constexpr std::size_t max_bond_cost = 3'000;
constexpr std::size_t max_all_cost = 600;
constexpr std::size_t max_all_atoms = 4;

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "invariant broken: %s %s\n", what, detail.c_str());
    std::abort();
}

// A private folder for the run's files, made once per process, emptied before each run and
// removed at the process's end.
const fs::path& scratch() {
    // ScratchDir makes its folder current; the run names its files in full, and libFuzzer's
    // own paths are relative to the folder it started in, which stays current.
    static const fs::path started = fs::current_path();
    static const ScratchDir dir;
    static const bool back = [] {
        fs::current_path(started);
        return true;
    }();
    (void)back;
    return dir.path();
}

void empty_scratch() {
    for (const auto& entry : fs::directory_iterator(scratch())) fs::remove_all(entry.path());
}

// bondprofile on the report just written, in the scratch folder, as its user runs it: every
// point block read (the report's "The point is" lines), none of them an error, a whole run.
void profile_report() {
    std::ifstream in(scratch() / "qx_pro.out", std::ios::binary);
    int points = 0;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(text::report_format::point_phrase, 0) == 0) ++points;
    test_platform.reset();
    test_platform.dialog_outcome = 1;  // no names: the principal axis at the bcp
    // bondprofile works in the current folder. libFuzzer's own paths (the corpus it writes
    // to) may be relative to the one it started in, which is given back however the run ends.
    struct InFolder {
        fs::path previous = fs::current_path();
        explicit InFolder(const fs::path& folder) { fs::current_path(folder); }
        ~InFolder() { fs::current_path(previous); }
        InFolder(const InFolder&) = delete;
        InFolder& operator=(const InFolder&) = delete;
    };
    RunResult result;
    {
        const InFolder in_scratch(scratch());
        result = run_main();
    }
    if (result.status != 0 || result.data.NPOINT != points || result.data.NERR != 0)
        fail("bondprofile does not read the report:",
             "status " + std::to_string(result.status) + ", " + std::to_string(result.data.NPOINT) +
                 " of " + std::to_string(points) + " points, " + std::to_string(result.data.NERR) +
                 " read errors, last line " +
                 (result.lines.size() > 1 ? result.lines[result.lines.size() - 2] : ""));
}

// One call of the program's run over the molecule read, with its own allowance.
void run(const std::vector<std::string>& args, const bondpath::LoadedMolecule& l,
         const wfn::OrbitalDensity& density, std::size_t limit) {
    bondpath::Request r;
    std::ostringstream out, err;
    if (const auto status = bondpath::parse_command_line(args, r, out, err))
        fail("the command line is refused:", err.str());
    const bondpath::CountedField field(density, limit);
    const int status = bondpath::run_request(r, l, density, field, out, err);
    if (field.exhausted())
        fail("a loop that ends only by its bound: the evaluations passed", std::to_string(limit));
    const std::string message = err.str();
    if (status == 0) {
        const fs::path written = scratch() / (r.all ? "bonds/bonds.txt" : "qx_pro.out");
        if (!fs::is_regular_file(written)) fail("status 0 without", written.string());
        if (!r.all && !fs::is_regular_file(scratch() / "energy.csv"))
            fail("status 0 without", "energy.csv");
        if (!r.all) profile_report();
    } else {
        // An atom that the file lacks (the first two atoms of a file of one) is a usage error,
        // status 2, with the line that points at --help; any other error, status 1, one line.
        const std::string usage = "Run 'bondpath --help' for usage.\n";
        const bool usage_error =
            status == 2 && message.size() > usage.size() &&
            message.compare(message.size() - usage.size(), usage.size(), usage) == 0;
        const std::string first =
            usage_error ? message.substr(0, message.size() - usage.size()) : message;
        if ((status != 1 && !usage_error) || first.rfind("bondpath: ", 0) != 0 ||
            first.find('\n') + 1 != first.size())
            fail(
                "an error that is not one line 'bondpath: ...' with status 1 (or 2 and the "
                "usage line):",
                std::to_string(status) + " " + message);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string name = "fuzz.input";
    const char* const units[] = {"au", "eang", "none"};
    const std::string unit = units[data[0] % 3];
    const std::string density_kind = (data[0] / 3) % 2 == 1 ? "scf" : "";

    bondpath::LoadedMolecule l;
    try {
        l = bondpath::prepare_molecule(
            wfn::read_wavefunction(text, name, wfn::ReadOptions{density_kind}));
    } catch (const wfn::FormatError& e) {
        const std::string message = e.what();
        if (message.rfind(name, 0) != 0)
            fail("message does not start with the file name:", message);
        return 0;
    }
    const wfn::OrbitalDensity density(l.w);
    const std::size_t cost = density.primitive_count() * (density.orbital_count() + 1);
    if (cost > max_bond_cost) return 0;

    empty_scratch();
    std::vector<std::string> args = {name,
                                     "1",
                                     "2",
                                     "--units",
                                     unit,
                                     "--output",
                                     (scratch() / "qx_pro.out").string(),
                                     "--energy",
                                     (scratch() / "energy.csv").string()};
    if (!density_kind.empty()) args.insert(args.end(), {"--density", density_kind});
    run(args, l, density, bond_limit);

    if (cost > max_all_cost || l.mol.atoms.size() > max_all_atoms) return 0;
    args = {name,        "--all", "--units",      unit,
            "--threads", "1",     "--output-dir", (scratch() / "bonds").string()};
    if (!density_kind.empty()) args.insert(args.end(), {"--density", density_kind});
    run(args, l, density, all_limit);
    return 0;
}
