// The native program end to end: run in a scratch folder, host lines read
// from its standard output, dialog answered on standard input.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "output/coords.hpp"
#include "output/data_files.hpp"
#include "output/dplot.hpp"
#include "tests/report_builder.hpp"
#include "tests/scratch_dir.hpp"

using namespace bondprofile;

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status;
    std::vector<std::string> lines;
};

// One run of the program in the folder, the answers on its standard input.
Outcome run_in(const ScratchDir& folder, const std::string& answers) {
    folder.write(".answers", answers);
    const std::string command = "cd '" + folder.path().string() +
                                "' && timeout 60 '" BONDPROFILE_EXE
                                "' < .answers > .host 2> .dialog";
    const int raw = std::system(command.c_str());
    Outcome out{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, {}};
    std::istringstream host(folder.read(".host"));
    for (std::string line; std::getline(host, line);) out.lines.push_back(line);
    return out;
}

// Every file a complete run writes, in the order it writes them.
std::vector<std::string> output_files() {
    std::vector<std::string> names = {COORDS_FILE_NAME};
    for (const DataFile& file : DATA_FILES) names.emplace_back(file.name);
    names.emplace_back(GRAPH_FILE_NAME);
    return names;
}

TEST(NativeProgram, EmptyFolder) {
    ScratchDir folder;
    const Outcome out = run_in(folder, "");
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.lines, (std::vector<std::string>{" Cannot open QX_PRO.OUT", "PROG_FINISH"}));
}

TEST(NativeProgram, AHostThatHasGoneAwayChangesNothing) {
    ScratchDir folder;
    folder.write("qx_pro.out", report::twisted_report(" Quantities are in atomic units\n"));
    folder.write(".answers", "\nn\n");
    // The reading end of the standard output pipe is closed at once.
    const std::string command = "cd '" + folder.path().string() + "' && (timeout 60 '" +
                                BONDPROFILE_EXE +
                                "' < .answers 2>/dev/null; echo $? > .status) | true";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(folder.read(".status"), "0\n");
    EXPECT_FALSE(folder.read("dplot_prof.grf").empty());
}

TEST(NativeProgram, CompleteRunWithTheDialogOnStandardInput) {
    ScratchDir folder;
    folder.write("qx_pro.out", report::twisted_report(" Quantities are in atomic units\n"));
    const Outcome out = run_in(folder, "C(1) C(2) H(1) H(2)\nn\n");
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.lines, (std::vector<std::string>{
                             " Number of atoms in the model is 6",
                             " Number of given points along bond path is 8",
                             " Number of saved points along bond path is 8 (read errors = 0)",
                             " Ellipticity profile data from QXPROP (atomic units)",
                             " Profile is along the bondpath between atoms C(1) and C(2)",
                             " Starting points of back and forward profiles are 1 and 5",
                             " Ellipticity at the bcp is 0.333",
                             " Reference vector is the normal to the defined plane",
                             " The number of atoms defining this plane is 4", "PROG_FINISH"}));
    for (const DataFile& file : DATA_FILES)
        EXPECT_EQ(folder.read(file.name).substr(0, 2), "7\n") << file.name;
    EXPECT_EQ(folder.read("gaussian.coords").size(), 6u * 48);
    // A script knows the questions: nothing is drawn, standard error carries warnings only.
    EXPECT_EQ(folder.read(".dialog"), "");
}

TEST(NativeProgram, EndOfInputCancelsTheDialog) {
    ScratchDir folder;
    folder.write("qx_pro.out", report::twisted_report(" Quantities are in atomic units\n"));
    for (const char* answers : {"", "C(1) C(2)\n"}) {
        const Outcome out = run_in(folder, answers);
        EXPECT_EQ(out.status, 1);
        ASSERT_GE(out.lines.size(), 2u);
        EXPECT_EQ(out.lines[out.lines.size() - 2], " User halts program");
        EXPECT_TRUE(fs::exists(folder.path() / "gaussian.coords"));
        EXPECT_FALSE(fs::exists(folder.path() / "dplot_el.dat"));
    }
}

// The bundled examples, one run each: the counts, unit case, bond atoms, starting points
// and ellipticity of the HF/6-31G* reports that bondpath wrote.
std::vector<std::string> host_lines(const char* atoms, const char* given, const char* units,
                                    const char* bond, const char* starts, const char* ellipticity,
                                    std::vector<std::string> reference) {
    std::vector<std::string> lines{
        std::string(" Number of atoms in the model is ") + atoms,
        std::string(" Number of given points along bond path is ") + given,
        std::string(" Number of saved points along bond path is ") + given + " (read errors = 0)",
        std::string(" Ellipticity profile data from ") + units,
        std::string(" Profile is along the bondpath between atoms ") + bond,
        std::string(" Starting points of back and forward profiles are 1 and ") + starts,
        std::string(" Ellipticity at the bcp is ") + ellipticity};
    lines.insert(lines.end(), reference.begin(), reference.end());
    lines.push_back("PROG_FINISH");
    return lines;
}

TEST(NativeProgram, BundledExamples) {
    const std::string plane = " Reference vector is the normal to the defined plane";
    struct Case {
        const char* report;
        const char* answers;
        std::vector<std::string> lines;
        bool coords;
    } cases[] = {
        {"ethene-cc.out", "C1 C2 H3 H4 H5 H6\nn\n",
         host_lines("6", "46", "QXPROP (atomic units)", "C1 and C2", "24", "0.445",
                    {plane, " The number of atoms defining this plane is 6"}),
         true},
        {"benzene-cc.out", "C1 C2 C3 C4 C5 C6\nn\n",
         host_lines("12", "50", "QXPROP (atomic units)", "C1 and C2", "26", "0.230",
                    {plane, " The number of atoms defining this plane is 6"}),
         true},
        {"benzene-ch.out", "\nn\n",
         host_lines("12", "37", "EXTREME (atomic units)", "C1 and H7", "25", "0.015",
                    {" Reference vector is the principal axis of ellipticity at the bcp"}),
         false},
        {"formaldehyde-co.out", "c1 o2 h3 h4\ny\n",
         host_lines("4", "42", "QXPROP (Angstrom units)", "C1 and O2", "14", "0.093",
                    {plane, " The number of atoms defining this plane is 4"}),
         true},
        {"ethane-cc.out", "C1 C2\nn\n",
         host_lines("8", "54", "QXPROP (atomic units)", "C1 and C2", "28", "0.000",
                    {" Reference vector is the defined interatomic vector"}),
         true},
        {"ethene-twisted-cc.out", "C1 C2 H3 H4\nn\n",
         host_lines("6", "46", "QXPROP (atomic units)", "C1 and C2", "24", "0.420",
                    {plane, " The number of atoms defining this plane is 4"}),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        ScratchDir folder;
        std::ifstream in(std::string(EXAMPLES_DIR) + "/" + c.report, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        ASSERT_FALSE(text.str().empty());
        folder.write("qx_pro.out", text.str());
        const Outcome out = run_in(folder, c.answers);
        EXPECT_EQ(out.status, 0);
        EXPECT_EQ(out.lines, c.lines);
        EXPECT_EQ(fs::exists(folder.path() / "gaussian.coords"), c.coords);
    }
}

// The ethene example's nine files, kept as the reference that the Windows
// program's files must also match (tests/win32/cases/ethene_example).
TEST(NativeProgram, EtheneExampleMatchesTheReferenceFiles) {
    ScratchDir folder;
    std::ifstream in(std::string(EXAMPLES_DIR) + "/ethene-cc.out", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    folder.write("qx_pro.out", text.str());
    ASSERT_EQ(run_in(folder, "C1 C2 H3 H4 H5 H6\nn\n").status, 0);
    const fs::path reference = fs::path(REFERENCE_DIR);
    for (const std::string& name : output_files()) {
        std::ifstream expected(reference / name, std::ios::binary);
        std::ostringstream bytes;
        bytes << expected.rdbuf();
        EXPECT_FALSE(bytes.str().empty()) << name;
        EXPECT_EQ(folder.read(name), bytes.str()) << name;
    }
}

// Bad input of every kind ends with a clear host line or a normal run, never
// a crash or a hang (each run is limited to 60 s).
TEST(NativeProgram, BadInputTable) {
    const std::string valid = report::twisted_report(" Quantities are in atomic units\n");
    ScratchDir reference;
    reference.write("qx_pro.out", valid);
    const Outcome good = run_in(reference, "\nn\n");
    ASSERT_EQ(good.status, 0);

    std::string garbage(200000, '\0');
    unsigned state = 2463534242u;
    for (char& c : garbage) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = static_cast<char>(state & 0xff);
    }
    std::string with_nuls = valid;
    with_nuls.insert(with_nuls.find("The point is"), std::string("\0junk\0\n", 7));
    with_nuls.insert(with_nuls.find(" Banner") + 3, std::string(1, '\0'));
    std::string cr_only = valid;
    std::replace(cr_only.begin(), cr_only.end(), '\n', '\r');
    std::string huge_number = valid;
    const std::size_t hessian = huge_number.find(" Hessian of Rho");
    huge_number.replace(hessian + 18, 18, "          1.0E+999");
    std::string junk;
    for (int k = 0; k < 500000; ++k) junk += "  junk line " + std::to_string(k) + " 1.0 2.0\n";

    const std::string no_bcp = " Cannot find coordinates of bcp in QX_pro.out";
    const std::string no_report = " Cannot open QX_PRO.OUT";
    struct Case {
        const char* what;
        std::string report;  // written as qx_pro.out unless special
        int status;
        std::vector<std::string> lines;  // empty: the lines of the good run
    } cases[] = {
        {"empty report", "", 1, {no_bcp, "PROG_FINISH"}},
        {"blanks only", std::string(5000, ' ') + "\n   \n", 1, {no_bcp, "PROG_FINISH"}},
        {"binary garbage", garbage, 1, {no_bcp, "PROG_FINISH"}},
        {"NUL bytes inside lines", with_nuls, 0, {}},
        {"10 MB line", std::string(10 << 20, 'x') + "\n" + valid, 0, {}},
        {"CR-only line ends", cr_only, 1, {no_bcp, "PROG_FINISH"}},
        {"junk around the profile", junk + valid + junk, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir folder;
        folder.write("qx_pro.out", c.report);
        const Outcome out = run_in(folder, "\nn\n");
        EXPECT_EQ(out.status, c.status);
        EXPECT_EQ(out.lines, c.lines.empty() ? good.lines : c.lines);
    }

    {
        SCOPED_TRACE("number too large for a double");
        ScratchDir folder;
        folder.write("qx_pro.out", huge_number);
        const Outcome out = run_in(folder, "\nn\n");
        EXPECT_EQ(out.status, 0);
        ASSERT_GE(out.lines.size(), 3u);
        EXPECT_EQ(out.lines[2], " Number of saved points along bond path is 7 (read errors = 1)");
    }
    for (const char* kind : {"folder", "broken link"}) {
        SCOPED_TRACE(kind);
        ScratchDir folder;
        if (std::string(kind) == "folder")
            fs::create_directory(folder.path() / "qx_pro.out");
        else
            fs::create_symlink(folder.path() / "nowhere", folder.path() / "qx_pro.out");
        const Outcome out = run_in(folder, "\nn\n");
        EXPECT_EQ(out.status, 1);
        EXPECT_EQ(out.lines, (std::vector<std::string>{no_report, "PROG_FINISH"}));
    }
}

// Each output file in turn made unwritable: the run names it, ends with
// PROG_FINISH and status 1, and the files written before it are complete.
TEST(NativeProgram, UnwritableOutputFiles) {
    const std::vector<std::string> order = output_files();
    ScratchDir reference;
    reference.write("qx_pro.out", report::twisted_report(" Quantities are in atomic units\n"));
    ASSERT_EQ(run_in(reference, "\nn\n").status, 0);

    for (const char* how : {"full", "folder"}) {
        for (std::size_t k = 0; k < order.size(); ++k) {
            SCOPED_TRACE(order[k] + " " + how);
            ScratchDir folder;
            folder.write("qx_pro.out", report::twisted_report(" Quantities are in atomic units\n"));
            // A full disk: the file's bytes go to NAME.part first, here a link to
            // /dev/full; an earlier run's NAME must come through whole.
            const bool full = std::string(how) == "full";
            if (full) {
                folder.write(order[k], "an earlier run's file");
                fs::create_symlink("/dev/full", folder.path() / (order[k] + ".part"));
            } else {
                fs::create_directory(folder.path() / order[k]);
            }
            const Outcome out = run_in(folder, "\nn\n");
            EXPECT_EQ(out.status, 1);
            ASSERT_GE(out.lines.size(), 2u);
            EXPECT_EQ(out.lines.back(), "PROG_FINISH");
            const std::string& failure = out.lines[out.lines.size() - 2];
            EXPECT_NE(failure.find(order[k]), std::string::npos) << failure;
            for (std::size_t before = 0; before < k; ++before)
                EXPECT_EQ(folder.read(order[before]), reference.read(order[before]));
            for (std::size_t after = k + 1; after < order.size(); ++after)
                EXPECT_FALSE(fs::exists(folder.path() / order[after])) << order[after];
            if (full) {
                EXPECT_EQ(folder.read(order[k]), "an earlier run's file");
            }
            EXPECT_FALSE(fs::exists(fs::symlink_status(folder.path() / (order[k] + ".part"))));
        }
    }
}

}  // namespace

namespace {

// bondpath writes the report from NWChem's HF/6-31G* ethene wavefunction, and bondprofile
// profiles it against the molecular plane: the real pi bond gives an ellipticity of 0.445 at
// the bcp, and the principal axis stands perpendicular to the plane (phi near 0 there).
TEST(NativeProgram, BondpathThenBondprofileOnEthene) {
    ScratchDir folder;
    const std::string command = "cd '" + folder.path().string() + "' && '" BONDPATH_EXE "' '" +
                                EXAMPLES_DIR + "/wavefunctions/ethene.wfn' C1 C2 > .bondpath 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << folder.read(".bondpath");
    const Outcome out = run_in(folder, "C1 C2 H3 H4 H5 H6\nn\n");
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.lines, host_lines("6", "46", "QXPROP (atomic units)", "C1 and C2", "24", "0.445",
                                    {" Reference vector is the normal to the defined plane",
                                     " The number of atoms defining this plane is 6"}));
    std::istringstream phi(folder.read("dplot_phi.dat"));
    int count = 0;
    ASSERT_TRUE(phi >> count);
    int near_bcp = 0;
    for (double d, angle; phi >> d >> angle;) {
        if (std::abs(d) > 0.2) continue;  // Angstrom
        ++near_bcp;
        EXPECT_LT(angle, 3.0) << "at " << d;
    }
    EXPECT_GE(near_bcp, 10);
}

}  // namespace

#include "tests/pseudo_terminal.hpp"

namespace {

TEST(NativeProgram, CommandLine) {
    struct Case {
        std::string args;
        int status;
        const char* out;  // expected in standard output
        const char* err;  // expected in standard error
    } cases[] = {
        {"--help", 0, "Usage: bondprofile [--help | --version]", ""},
        {"--version", 0, "bondprofile " BONDPROFILE_VERSION "\n", ""},
        {"-x", 2, "",
         "bondprofile: unexpected argument '-x'\nRun 'bondprofile --help' for usage.\n"},
        {"qx_pro.out", 2, "", "bondprofile: unexpected argument 'qx_pro.out'"},
        {"--help --version", 2, "", "bondprofile: unexpected argument '--version'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        ScratchDir folder;
        folder.write("qx_pro.out", report::twisted_report(" Quantities are in atomic units\n"));
        const std::string command = "cd '" + folder.path().string() +
                                    "' && '" BONDPROFILE_EXE "' " + c.args +
                                    " < /dev/null > .out 2> .err";
        const int raw = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status);
        EXPECT_NE(folder.read(".out").find(c.out), std::string::npos) << folder.read(".out");
        EXPECT_NE(folder.read(".err").find(c.err), std::string::npos) << folder.read(".err");
        // No run: no host line, no file written.
        EXPECT_EQ(folder.read(".out").find(" Number of atoms in the model"), std::string::npos);
        EXPECT_FALSE(fs::exists(folder.path() / "dplot_el.dat"));
    }
    ScratchDir folder;
    const std::string command = "'" BONDPROFILE_EXE "' --help";
    EXPECT_EQ(std::system(
                  (command +
                   " | grep -q '0 after a complete run, 1 after a run that stopped with an error'")
                      .c_str()),
              0);
}

TEST(NativeProgram, TerminalDialogAsksAPerson) {
    std::ifstream in(std::string(EXAMPLES_DIR) + "/benzene-cc.out", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    {
        SCOPED_TRACE("answered");
        ScratchDir folder;
        folder.write("qx_pro.out", text.str());
        Terminal t(BONDPROFILE_EXE, folder.path());
        ASSERT_TRUE(t.read_until("Atom names : ")) << t.screen();
        // The explanation, then the twelve atoms wrapped to the terminal's 32 columns.
        EXPECT_NE(t.screen().find("A reference vector must be defined"), std::string::npos);
        EXPECT_NE(t.screen().find("Atoms: C1 C2 C3 C4 C5 C6 H7 H8\r\n       H9 H10 H11 H12\r\n"),
                  std::string::npos)
            << t.screen();
        t.type("c1 c2 c3 c4 c5 c6\n");
        ASSERT_TRUE(t.read_until("Reverse direction of plot? [y/N] ")) << t.screen();
        t.type("y\n");
        EXPECT_EQ(t.status(), 0);
        EXPECT_NE(t.screen().find(" The number of atoms defining this plane is 6\r\nPROG_FINISH"),
                  std::string::npos)
            << t.screen();
        // Reversed: the graph's legend runs from C2 to C1.
        EXPECT_NE(folder.read("dplot_prof.grf").find("C2{\\s\xae}C1"), std::string::npos);
    }
    for (const bool at_second : {false, true}) {
        SCOPED_TRACE(at_second ? "Ctrl-D at the second question" : "Ctrl-D at the first question");
        ScratchDir folder;
        folder.write("qx_pro.out", text.str());
        Terminal t(BONDPROFILE_EXE, folder.path());
        ASSERT_TRUE(t.read_until("Atom names : ")) << t.screen();
        if (at_second) {
            t.type("C1 C2\n");
            ASSERT_TRUE(t.read_until("[y/N] ")) << t.screen();
        }
        t.type("\x04");
        EXPECT_EQ(t.status(), 1);
        EXPECT_NE(t.screen().find(" User halts program\r\nPROG_FINISH"), std::string::npos)
            << t.screen();
        EXPECT_FALSE(fs::exists(folder.path() / "dplot_el.dat"));
    }
}

}  // namespace

namespace {

// bondpath --all on a terminal draws its progress line on standard error (the pseudo-terminal
// is 32 columns wide, so the line is cut there) and takes it off again before its own
// messages; piped, it writes nothing to standard error, and both runs write the same files.
TEST(NativeProgram, BondpathAllShowsItsProgressOnATerminalOnly) {
    const std::string wavefunction = std::string(EXAMPLES_DIR) + "/wavefunctions/benzene.wfn";
    ScratchDir folder;
    {
        Terminal t(BONDPATH_EXE, folder.path(), {wavefunction, "--all", "--output-dir", "tty"});
        EXPECT_EQ(t.status(), 0);
        const std::string& screen = t.screen();
        EXPECT_NE(screen.find("\rbondpath: critical points, seed"), std::string::npos) << screen;
        EXPECT_NE(screen.find("\rbondpath: bonds traced 12/12"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("bondpath: bonds traced 12/12,"), std::string::npos)
            << "no time left once all are traced";
        // Every line drawn is cut to 31 columns, and the summary starts on a line cleared of it.
        const std::size_t summary = screen.find("bondpath: " + wavefunction + ": ");
        ASSERT_NE(summary, std::string::npos) << screen;
        for (std::size_t at = screen.find('\r'); at + 1 < summary; at = screen.find('\r', at + 1))
            EXPECT_LE(screen.find('\r', at + 1) - at - 1, 31u);
        ASSERT_EQ(screen[summary - 1], '\r');
        const std::size_t cleared = screen.rfind('\r', summary - 2);
        EXPECT_EQ(screen.substr(cleared + 1, summary - cleared - 2),
                  std::string(summary - cleared - 2, ' '))
            << screen;
    }
    const std::string command = "cd '" + folder.path().string() + "' && '" BONDPATH_EXE "' '" +
                                wavefunction + "' --all --output-dir piped > out.txt 2> err.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << folder.read("err.txt");
    EXPECT_EQ(folder.read("err.txt"), "");
    EXPECT_EQ(folder.read("out.txt").find('\r'), std::string::npos);
    for (const char* file : {"bonds.csv", "bonds.txt", "critical_points.csv", "graph.dat",
                             "graph.pdb", "C1-C2/qx_pro.out", "C1-C2/energy.csv"})
        EXPECT_EQ(folder.read(std::string("tty/") + file),
                  folder.read(std::string("piped/") + file))
            << file;
}

}  // namespace
