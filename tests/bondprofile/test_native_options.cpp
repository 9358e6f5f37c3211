// The native program's options (--ref, --reverse, FOLDER), its reference-atom dialog with
// names that give no reference (from a script and at a terminal), and profile.csv checked
// against the seven data files and the report it came from.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "output/coords.hpp"
#include "output/data_files.hpp"
#include "output/profile_table.hpp"
#include "tests/pseudo_terminal.hpp"
#include "tests/scratch_dir.hpp"

using namespace bondprofile;

namespace fs = std::filesystem;

namespace {

std::string example(const std::string& name) {
    std::ifstream in(std::string(EXAMPLES_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Finished {
    int status;
    std::vector<std::string> host;  // standard output
    std::string err;
};

// One run in the folder with the arguments (shell words) and the standard input given.
Finished run(const ScratchDir& folder, const std::string& args, const std::string& input = "") {
    folder.write(".input", input);
    const std::string command = "cd '" + folder.path().string() + "' && timeout 60 '" +
                                BONDPROFILE_EXE + "' " + args + " < .input > .out 2> .err";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, lines_of(folder.read(".out")),
            folder.read(".err")};
}

// The host lines after " Ellipticity at the bcp is ...": the reference lines and the end.
std::vector<std::string> after_bcp_line(const std::vector<std::string>& host) {
    for (std::size_t k = 0; k < host.size(); ++k)
        if (host[k].rfind(" Ellipticity at the bcp is", 0) == 0)
            return {host.begin() + static_cast<long>(k) + 1, host.end()};
    return {};
}

const std::string bcp_line = " Reference vector is the principal axis of ellipticity at the bcp";
const std::string pair_line = " Reference vector is the defined interatomic vector";
const std::string plane_line = " Reference vector is the normal to the defined plane";
std::string count_line(int n) {
    return " The number of atoms defining this plane is " + std::to_string(n);
}

TEST(NativeOptions, Table) {
    const std::string usage = "\nRun 'bondprofile --help' for usage.\n";
    const std::string benzene_atoms =
        "The atoms of the model: C1 C2 C3 C4 C5 C6 H7 H8 H9 H10 H11 H12";
    const std::string cannot = " Cannot use the reference atoms: ";
    struct Case {
        const char* report;
        std::string args;
        int status;
        std::vector<std::string> tail;  // host lines after the bcp line; empty: no run at all
        std::string err;                // standard error, exactly
        bool table;                     // profile.csv written
        const char* legend = "C1{\\s\xae}C2";
    } cases[] = {
        {"ethene-cc.out", "--ref none", 0, {bcp_line, "PROG_FINISH"}, "", true},
        {"ethene-cc.out", "--ref NONE", 0, {bcp_line, "PROG_FINISH"}, "", true},
        {"ethene-cc.out", "--ref 'C1 C2'", 0, {pair_line, "PROG_FINISH"}, "", true},
        {"ethene-cc.out",
         "--ref c1,c2,h3,h4,h5,h6",
         0,
         {plane_line, count_line(6), "PROG_FINISH"},
         "",
         true},
        {"ethene-cc.out", "--ref '1 2 3'", 0, {plane_line, count_line(3), "PROG_FINISH"}, "", true},
        {"ethene-cc.out",
         "--ref=2,1 --reverse",
         0,
         {pair_line, "PROG_FINISH"},
         "",
         true,
         "C2{\\s\xae}C1"},
        {"ethene-cc.out",
         "--reverse --ref none",
         0,
         {bcp_line, "PROG_FINISH"},
         "",
         true,
         "C2{\\s\xae}C1"},
        {"benzene-cc.out",
         "--ref 'C1 X9'",
         2,
         {cannot + "no atom named X9 in the model", "PROG_FINISH"},
         "bondprofile: --ref C1 X9: no atom named X9 in the model\n" + benzene_atoms + usage,
         false},
        {"benzene-cc.out",
         "--ref 'C1 H7 1'",
         2,
         {cannot + "C1 is named twice", "PROG_FINISH"},
         "bondprofile: --ref C1 H7 1: C1 is named twice\n" + benzene_atoms + usage,
         false},
        {"benzene-cc.out",
         "--ref 'C1 C4 H7 H10'",
         2,
         {cannot + "C1 C4 H7 H10 lie on one line and define no plane", "PROG_FINISH"},
         "bondprofile: --ref C1 C4 H7 H10: C1 C4 H7 H10 lie on one line and define no plane\n" +
             benzene_atoms + usage,
         false},
        {"benzene-cc.out",
         "--ref 13,1",
         2,
         {cannot + "no atom named 13 in the model", "PROG_FINISH"},
         "bondprofile: --ref 13,1: no atom named 13 in the model\n" + benzene_atoms + usage,
         false},
        {"ethene-cc.out",
         "--ref",
         2,
         {},
         "bondprofile: --ref needs the atom names, or none" + usage,
         false},
        {"ethene-cc.out",
         "--ref none --ref none",
         2,
         {},
         "bondprofile: --ref given twice" + usage,
         false},
        {"ethene-cc.out",
         "--reverse",
         2,
         {},
         "bondprofile: --reverse needs --ref (without it the dialog asks for the direction)" +
             usage,
         false},
        {"ethene-cc.out",
         "--ref none nowhere",
         2,
         {},
         "bondprofile: unexpected argument 'nowhere': FOLDER must be a folder (the one that "
         "holds qx_pro.out)" +
             usage,
         false},
        {"ethene-cc.out",
         "--ref none . .",
         2,
         {},
         "bondprofile: unexpected argument '.': one FOLDER only" + usage,
         false},
    };
    const std::string earlier = "from an earlier run";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        ScratchDir folder;
        folder.write("qx_pro.out", example(c.report));
        // The files of an earlier run of this folder, and that run's pictures.
        folder.write(PROFILE_TABLE_FILE_NAME, earlier);
        folder.write(COORDS_FILE_NAME, earlier);
        for (const char* picture : PROFILE_PICTURE_FILE_NAMES) folder.write(picture, earlier);
        const std::vector<std::string> before = folder.names();
        // Nothing may be asked: the input is a valid answer that would show if it were read.
        const Finished r = run(folder, c.args, "C1 C2 C3\ny\n");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        if (c.tail.empty()) {
            EXPECT_TRUE(r.host.empty());
        } else {
            EXPECT_EQ(after_bcp_line(r.host), c.tail);
        }
        if (c.table) {
            EXPECT_NE(folder.read(PROFILE_TABLE_FILE_NAME), earlier);
            EXPECT_TRUE(folder.exists("dplot_el.dat"));
            EXPECT_NE(folder.read("dplot_prof.grf").find(c.legend), std::string::npos);
            // A run that reads the report takes the earlier pictures away with the table.
            for (const char* picture : PROFILE_PICTURE_FILE_NAMES)
                EXPECT_FALSE(folder.exists(picture)) << picture;
        } else {
            // A usage error, in the arguments or in the names of --ref, touches no file: the
            // folder holds what it held, as it was (no .part either).
            std::vector<std::string> after = folder.names();
            std::erase_if(after, [](const std::string& name) { return name[0] == '.'; });
            EXPECT_EQ(after, before);
            for (const std::string& name : before)
                EXPECT_TRUE(name == "qx_pro.out" || folder.read(name) == earlier) << name;
        }
    }
}

TEST(NativeOptions, FolderHoldsTheReportAndReceivesTheFiles) {
    ScratchDir top;
    fs::create_directory(top.path() / "run 1");
    std::ofstream(top.path() / "run 1" / "qx_pro.out", std::ios::binary)
        << example("ethene-cc.out");
    for (const char* args : {"'run 1'", "--ref 'C1 C2' 'run 1'"}) {
        SCOPED_TRACE(args);
        const Finished r = run(top, args, "C1 C2\nn\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(after_bcp_line(r.host), (std::vector<std::string>{pair_line, "PROG_FINISH"}));
        EXPECT_TRUE(fs::exists(top.path() / "run 1" / "profile.csv"));
        EXPECT_TRUE(fs::exists(top.path() / "run 1" / "dplot_prof.grf"));
        EXPECT_FALSE(top.exists("dplot_el.dat"));
        fs::remove(top.path() / "run 1" / "profile.csv");
    }
}

// From a script the host lines stay as they always were; the warning names the names
// and the reference used, and nothing else reaches standard error.
TEST(NativeOptions, DialogFromAScriptWarns) {
    struct Case {
        const char* answers;
        std::vector<std::string> tail;
        std::string err;
    } cases[] = {
        {"X9\nn\n",
         {bcp_line, "PROG_FINISH"},
         "bondprofile: warning: no atom named X9 in the model (its atoms: C1 C2 C3 C4 C5 C6 H7 "
         "H8 H9 H10 H11 H12); reference vector: the principal axis of ellipticity at the bcp\n"},
        {"C1 H99\nn\n",
         {"PROG_FINISH"},
         "bondprofile: warning: no atom named H99 in the model (its atoms: C1 C2 C3 C4 C5 C6 H7 "
         "H8 H9 H10 H11 H12); reference vector: the principal axis of ellipticity at the bcp\n"},
        {"c1 c4 h7\nn\n",
         {plane_line, count_line(3), "PROG_FINISH"},
         "bondprofile: warning: C1 C4 H7 lie on one line and define no plane; reference vector: "
         "a perpendicular of that line, chosen arbitrarily by the plane fit\n"},
        {"C1 C2 C3\nn\n", {plane_line, count_line(3), "PROG_FINISH"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        ScratchDir folder;
        folder.write("qx_pro.out", example("benzene-cc.out"));
        const Finished r = run(folder, "", c.answers);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(after_bcp_line(r.host), c.tail);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(folder.exists(PROFILE_TABLE_FILE_NAME));
    }
}

// A person is told what was wrong and asked again, before the direction is asked: that
// question comes once, after names that give a reference. The host hears the final answer
// only.
TEST(NativeOptions, DialogAtATerminalAsksAgain) {
    ScratchDir folder;
    folder.write("qx_pro.out", example("benzene-cc.out"));
    Terminal t(BONDPROFILE_EXE, folder.path());
    ASSERT_TRUE(t.read_until("Atom names : ")) << t.screen();
    t.type("C1 X9\n");
    ASSERT_TRUE(t.read_until("No atom named X9 in the model. Name the atoms again.")) << t.screen();
    ASSERT_TRUE(t.read_until("Atom names : ")) << t.screen();
    t.type("C1 C4 H10\n");
    ASSERT_TRUE(
        t.read_until("C1 C4 H10 lie on one line and define no plane. Name the atoms again."))
        << t.screen();
    ASSERT_TRUE(t.read_until("Atom names : ")) << t.screen();
    t.type("C1 C2 C3\n");
    ASSERT_TRUE(t.read_until("[y/N] ")) << t.screen();
    t.type("y\n");
    EXPECT_EQ(t.status(), 0);
    const std::string& screen = t.screen();
    // The explanation once; one set of reference lines, the plane of the final answer.
    const std::string explanation = "A reference vector must be defined";
    EXPECT_EQ(screen.find(explanation), screen.rfind(explanation));
    EXPECT_EQ(screen.find("[y/N]"), screen.rfind("[y/N]")) << screen;
    EXPECT_NE(screen.find(plane_line + "\r\n" + count_line(3) + "\r\nPROG_FINISH"),
              std::string::npos)
        << screen;
    EXPECT_EQ(screen.find(plane_line), screen.rfind(plane_line));
    EXPECT_EQ(screen.find(bcp_line), std::string::npos);
    EXPECT_EQ(screen.find("warning"), std::string::npos);
    EXPECT_NE(folder.read("dplot_prof.grf").find("C2{\\s\xae}C1"), std::string::npos);
}

std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : lines_of(text)) {
        std::vector<std::string> cells;
        std::size_t start = 0;
        for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos;
             start = comma + 1)
            cells.push_back(line.substr(start, comma - start));
        cells.push_back(line.substr(start));
        rows.push_back(cells);
    }
    return rows;
}

// The points of the report, in bohr: the coordinates of every "The point is" line.
std::vector<std::array<double, 3>> report_points(const std::string& report) {
    std::vector<std::array<double, 3>> points;
    for (const std::string& line : lines_of(report)) {
        if (line.rfind("The point is", 0) != 0) continue;
        std::istringstream in(line.substr(12));
        std::array<double, 3> x{};
        in >> x[0] >> x[1] >> x[2];
        points.push_back(x);
    }
    return points;
}

// profile.csv holds the seven data files' columns, as text, in their order; its
// coordinates are the report's points in Angstrom, and ethene, flat, has no twist.
TEST(NativeOptions, ProfileTableMatchesTheDataFilesAndTheReport) {
    ScratchDir folder;
    const std::string report = example("ethene-cc.out");
    folder.write("qx_pro.out", report);
    ASSERT_EQ(run(folder, "--ref 'C1 C2 H3 H4 H5 H6'").status, 0);
    const auto rows = csv_rows(folder.read(PROFILE_TABLE_FILE_NAME));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(lines_of(folder.read(PROFILE_TABLE_FILE_NAME))[0],
              "distance_angstrom,x,y,z,rho,laplacian,lambda1,lambda2,lambda3,ellipticity,phi,"
              "twist");
    const int column_of[] = {10, 5, 6, 11, 7, 8, 9};  // DATA_FILES order: el rho lap phi l1 l2 l3
    for (std::size_t f = 0; f < DATA_FILES.size(); ++f) {
        SCOPED_TRACE(DATA_FILES[f].name);
        const auto data = lines_of(folder.read(DATA_FILES[f].name));
        ASSERT_EQ(data.size(), rows.size());  // the count line against the header
        for (std::size_t k = 1; k < rows.size(); ++k) {
            ASSERT_EQ(rows[k].size(), 12u);
            EXPECT_EQ(rows[k][0] + " " + rows[k][static_cast<std::size_t>(column_of[f] - 1)],
                      data[k]);
        }
    }
    // Coordinates: the report's points (bohr, 6 decimals) at 0.529177 Angstrom per bohr;
    // the path runs along y through the bcp at the origin, so |distance| = |y|.
    const auto points = report_points(report);
    int defined = 0;
    for (std::size_t k = 1; k < rows.size(); ++k) {
        const double x = std::stod(rows[k][1]), y = std::stod(rows[k][2]),
                     z = std::stod(rows[k][3]);
        bool found = false;
        for (const auto& p : points)
            found = found || (std::fabs(p[0] * 0.52917721 - x) < 1e-6 &&
                              std::fabs(p[1] * 0.52917721 - y) < 1e-6 &&
                              std::fabs(p[2] * 0.52917721 - z) < 1e-6);
        EXPECT_TRUE(found) << rows[k][1] << "," << rows[k][2] << "," << rows[k][3];
        EXPECT_NEAR(std::fabs(std::stod(rows[k][0])), std::fabs(y), 1e-6);
        const bool axis = std::stod(rows[k][9]) >= 0.02;
        EXPECT_EQ(rows[k][11].empty(), !axis) << rows[k][0];
        if (!axis) continue;
        ++defined;
        // No turn at all: 0, not the rounding of one (-4.1e-41, -0).
        EXPECT_EQ(rows[k][11], "0") << rows[k][0];
    }
    EXPECT_GE(defined, 15);
}

// The report of the mirror image: x and z swapped (a reflection) in every coordinate line
// and in the Hessian, field by field, so the fixed columns stay where they are.
std::string mirrored(const std::string& report) {
    // The line cut into fields, each ending where a blank-separated word ends.
    auto fields = [](const std::string& line) {
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t k = 0; k < line.size(); ++k)
            if (line[k] != ' ' && (k + 1 == line.size() || line[k + 1] == ' ')) {
                out.push_back(line.substr(start, k + 1 - start));
                start = k + 1;
            }
        return out;
    };
    auto number = [](const std::string& text) {
        char* end = nullptr;
        std::strtod(text.c_str(), &end);
        return end != text.c_str() && *end == '\0';
    };
    // The number of field `from` right-aligned in the width of field `place`.
    auto refit = [](const std::string& from, const std::string& place) {
        std::string text = from.substr(from.find_first_not_of(' '));
        if (text.size() < place.size()) text.insert(0, place.size() - text.size(), ' ');
        return text;
    };
    auto join = [](const std::vector<std::string>& parts) {
        std::string line;
        for (const std::string& part : parts) line += part;
        return line;
    };
    std::vector<std::string> lines = lines_of(report);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::vector<std::string> f = fields(lines[k]);
        const std::size_t n = f.size();
        if (lines[k].rfind(" Hessian of Rho", 0) == 0 && k + 2 < lines.size()) {
            // Rows and columns 1 and 3 exchanged: the three rows reversed, each reversed.
            std::vector<std::string> rows[3] = {f, fields(lines[k + 1]), fields(lines[k + 2])};
            std::vector<std::string> last[3];
            for (int r = 0; r < 3; ++r) last[r].assign(rows[r].end() - 3, rows[r].end());
            for (int r = 0; r < 3; ++r) {
                std::vector<std::string> out(rows[r].begin(), rows[r].end() - 3);
                for (int c = 0; c < 3; ++c)
                    out.push_back(refit(last[2 - r][static_cast<std::size_t>(2 - c)],
                                        last[r][static_cast<std::size_t>(c)]));
                lines[k + static_cast<std::size_t>(r)] = join(out);
            }
            k += 2;
        } else if (n >= 3 && number(f[n - 1]) && number(f[n - 2]) && number(f[n - 3]) &&
                   lines[k].find("Eigenvalues") == std::string::npos) {
            const std::string x = f[n - 3];
            f[n - 3] = refit(f[n - 1], x);
            f[n - 1] = refit(x, f[n - 1]);
            lines[k] = join(f);
        }
    }
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The twist across the pi region (its ends at +-0.24 Angstrom, ellipticity above 0.3) of
// the report's bond.
double twist_across(const std::string& report) {
    ScratchDir folder;
    folder.write("qx_pro.out", report);
    EXPECT_EQ(run(folder, "--ref none").status, 0);
    double at[2] = {NAN, NAN};
    for (const auto& row : csv_rows(folder.read(PROFILE_TABLE_FILE_NAME))) {
        if (row.size() != 12 || row[0] == "distance_angstrom" || row[11].empty()) continue;
        const double d = std::stod(row[0]);
        if (std::fabs(d + 0.24) < 0.0133) at[0] = std::stod(row[11]);
        if (std::fabs(d - 0.24) < 0.0133) at[1] = std::stod(row[11]);
    }
    return at[1] - at[0];
}

// Twisted ethene (one CH2 group turned by 45 degrees): the principal axis turns by about
// 5 degrees across the pi region, the other way in the mirror image; flat ethene: 0.
TEST(NativeOptions, TwistOfEtheneAndItsMirrorImages) {
    const std::string twisted = example("ethene-twisted-cc.out");
    const std::string mirror = mirrored(twisted);
    ASSERT_NE(mirror, twisted);
    EXPECT_NEAR(twist_across(twisted), 5.0, 0.5);
    EXPECT_NEAR(twist_across(mirror), -5.0, 0.5);
    EXPECT_NEAR(twist_across(example("ethene-cc.out")), 0.0, 1e-6);
    EXPECT_NEAR(twist_across(mirrored(example("ethene-cc.out"))), 0.0, 1e-6);
}

}  // namespace
