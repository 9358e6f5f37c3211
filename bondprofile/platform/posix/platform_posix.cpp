// The platform on Linux: host lines on standard output, the dialog on the
// terminal, a registry in which every key is missing, posix_spawn; the command
// line (--ref, --reverse, FOLDER) and warnings on standard error.
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.hpp"
#include "platform/posix/terminal_dialog.hpp"
#include "text/text.hpp"

extern char** environ;

namespace platform {

void send_host_line(const char* text) {
    // A host that has gone away (its end of the pipe closed) must not end
    // the run: the line is lost, as it would be with no host window.
    static const bool pipe_signal_ignored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)pipe_signal_ignored;
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void end_process(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

namespace {

constexpr const char* help_text =
    "Usage: bondprofile [--help | --version]\n"
    "       bondprofile [--ref ATOMS | --ref none] [--reverse] [FOLDER]\n"
    "\n"
    "Profiles the electron density along one chemical bond. Reads the bond-path report\n"
    "qx_pro.out in FOLDER (default: the current folder; bcp, atom table and, for every\n"
    "point of the path, the density and its Hessian), works out the Hessian eigenvalues\n"
    "and eigenvectors, the Laplacian, the bond ellipticity, the angle phi of the\n"
    "principal axis of ellipticity to a reference vector and the twist of that axis,\n"
    "and writes its files in FOLDER.\n"
    "Progress lines go to standard output, the last one always PROG_FINISH.\n"
    "\n"
    "Options:\n"
    "  --ref ATOMS  the reference atoms, nothing is asked: the names as the dialog takes\n"
    "               them, in one argument (\"C1 C2 H3\" or C1,C2,H3), or their positions\n"
    "               in the atom table (1,2,3); --ref none for the principal axis at the\n"
    "               bcp. An unknown, repeated or unusable atom (one alone; atoms at one\n"
    "               point or on one line for a plane) is a usage error (exit status 2,\n"
    "               as an unknown atom is for bondpath).\n"
    "  --reverse    reverse the direction of the plot (with --ref)\n"
    "  --help       show this text and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Files written:\n"
    "  dplot_el.dat, dplot_rho.dat, dplot_lap.dat, dplot_phi.dat, dplot_l1.dat,\n"
    "  dplot_l2.dat, dplot_l3.dat\n"
    "             the profiles: the point count, then one point a line, the signed\n"
    "             distance from the bcp (Angstrom) and the value\n"
    "  gaussian.coords\n"
    "             atom labels and coordinates in Angstrom (reports with units)\n"
    "  dplot_prof.grf\n"
    "             graph of ellipticity and phi for DPLOT\n"
    "  profile.csv\n"
    "             every quantity in one table, points as in the data files:\n"
    "             distance_angstrom,x,y,z,rho,laplacian,lambda1,lambda2,lambda3,\n"
    "             ellipticity,phi,twist. twist is the signed rotation (degrees) of the\n"
    "             principal axis about the path direction from its direction at the\n"
    "             bcp, empty where the ellipticity is below 0.02 (a weak axis there,\n"
    "             or none at all); below 1e-12 degrees it is written as 0.\n"
    "             ellipticity is empty where lambda2 >= 0: it has no meaning there\n"
    "             (a warning on standard error says where).\n"
    "             Written last: a run that stops early leaves none.\n"
    "  Each file is written to NAME.part and renamed to NAME when complete: a run\n"
    "  that fails at a file leaves the earlier ones whole, that file as an earlier\n"
    "  run left it, and no .part.\n"
    "\n"
    "Reference atoms:\n"
    "  Without --ref the reference vector comes from a dialog. At a terminal it asks in\n"
    "  words, lists the model's atoms and asks again after a mistake. Otherwise it\n"
    "  reads two lines of standard input: line 1, atom names separated by blanks or\n"
    "  commas in any letter case: none for the principal axis at the bcp, two for the\n"
    "  vector between them, three or more for the normal to their mean plane; line 2,\n"
    "  y, yes, 1 or true (any case) to reverse the direction of the plot. Names that\n"
    "  give no reference are warned about on standard error. The end of input before\n"
    "  both answers cancels the run (\"User halts program\").\n"
    "  Example: printf 'C1 C2 H3 H4 H5 H6\\nn\\n' | bondprofile\n"
    "           bondprofile --ref 'C1 C2 H3 H4 H5 H6' run1\n"
    "\n"
    "Exit status:\n"
    "  0 after a complete run, 1 after a run that stopped with an error, 2 for a usage\n"
    "  error, among them an atom in --ref that the report does not have.\n"
    "\n"
    "See also:\n"
    "  bondpath writes qx_pro.out from a wavefunction file; bondprofile-plot draws the\n"
    "  profile with gnuplot.\n";

[[noreturn]] void usage_error(const std::string& text) {
    std::fprintf(stderr, "bondprofile: %s\nRun 'bondprofile --help' for usage.\n", text.c_str());
    end_process(2);
}

}  // namespace

std::optional<ReferenceAnswers> handle_command_line(int argc, char** argv) {
    if (argc <= 1) return std::nullopt;
    const std::string first = argv[1];
    if (first == "--help" || first == "--version") {
        // Alone, or the next argument is the unexpected one.
        if (argc > 2) usage_error(std::string("unexpected argument '") + argv[2] + "'");
        if (first == "--help") std::fputs(help_text, stdout);
        if (first == "--version") std::fputs("bondprofile " BONDPROFILE_VERSION "\n", stdout);
        end_process(0);
    }
    std::optional<ReferenceAnswers> answers;
    bool reverse = false;
    const char* folder = nullptr;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--ref" || arg.rfind("--ref=", 0) == 0) {
            if (answers) usage_error("--ref given twice");
            std::string atoms;
            if (arg == "--ref") {
                if (k + 1 >= argc) usage_error("--ref needs the atom names, or none");
                atoms = argv[++k];
            } else {
                atoms = arg.substr(6);
            }
            std::string lower(text::trim(atoms));
            text::make_lower(lower);
            answers = ReferenceAnswers{lower == "none" ? std::string() : atoms, false};
        } else if (arg == "--reverse") {
            reverse = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            usage_error("unexpected argument '" + arg + "'");
        } else if (folder != nullptr) {
            usage_error("unexpected argument '" + arg + "': one FOLDER only");
        } else {
            struct stat info {};
            if (stat(arg.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
                usage_error("unexpected argument '" + arg +
                            "': FOLDER must be a folder (the one that holds qx_pro.out)");
            folder = argv[k];
        }
    }
    if (reverse && !answers)
        usage_error("--reverse needs --ref (without it the dialog asks for the direction)");
    if (answers) answers->reverse = reverse;
    if (folder != nullptr && chdir(folder) != 0)
        usage_error(std::string("cannot enter folder '") + folder + "': " + std::strerror(errno));
    return answers;
}

bool dialog_asks_a_person() { return isatty(STDIN_FILENO) == 1; }

void warn(const char* text) {
    std::fprintf(stderr, "bondprofile: %s\n", text);
    std::fflush(stderr);
}

const char* line_end() { return "\n"; }

void advise_large_block(void* data, std::size_t bytes) {
    // Only whole pages inside the block can be advised; small blocks gain
    // nothing from large pages.
    constexpr std::size_t worth_it = std::size_t{4} << 20;
    if (bytes < worth_it) return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
    const auto end = reinterpret_cast<std::uintptr_t>(data) + bytes;
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

int run_dialog(const DialogModel& dialog) {
    if (dialog_asks_a_person()) {
        // A person at a terminal: ask in words, as wide as the terminal is.
        winsize size{};
        const int width =
            ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 20 ? size.ws_col : 80;
        return ask_terminal_dialog(dialog, stdin, stderr, isatty(STDERR_FILENO) == 1, width);
    }
    // A script: it knows the questions, so nothing is drawn and stderr carries warnings only.
    return answer_terminal_dialog(dialog, stdin);
}

long reg_open_key(reg_key, const char*, std::uint32_t, std::uint32_t, reg_key* result) {
    *result = 0;
    return REG_NOT_FOUND;
}

long reg_query_default(reg_key, unsigned char*, std::uint32_t*) { return REG_NOT_FOUND; }

void reg_close_key(reg_key) {}

int start_program(const char* program_text, const char* argument) {
    std::string program(program_text);
    while (!program.empty() && program.back() == ' ') program.pop_back();
    if (program.empty()) return 1;
    char* argv[] = {program.data(), const_cast<char*>(argument), nullptr};
    pid_t pid = 0;
    return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0 ? 0 : 1;
}

}  // namespace platform
