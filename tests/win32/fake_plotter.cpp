// A stand-in for the plotting program, for the end-to-end tests under Wine.
// Installed under the registered plotter path (and as a decoy where a wrong
// reading of an unquoted path would lead), it appends what it was started
// with to a log: its own path, the raw command line, the parsed arguments,
// the working folder and whether its first argument names an existing file.
// The log is the file named by BONDPROFILE_PLOTTER_LOG, else fake_plotter.log
// beside the program. It draws nothing and ends at once.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string log_path() {
    char value[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableA("BONDPROFILE_PLOTTER_LOG", value, sizeof value);
    if (n > 0 && n < sizeof value) return value;
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, sizeof module);
    std::string path = module;
    const std::size_t slash = path.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
           "fake_plotter.log";
}

}  // namespace

int main(int argc, char** argv) {
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, sizeof module);
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof folder, folder);

    std::FILE* f = std::fopen(log_path().c_str(), "ab");
    if (f == nullptr) return 1;
    std::fprintf(f, "module=%s\n", module);
    std::fprintf(f, "command_line=%s\n", GetCommandLineA());
    std::fprintf(f, "cwd=%s\n", folder);
    std::fprintf(f, "argc=%d\n", argc);
    for (int i = 1; i < argc; ++i) std::fprintf(f, "argv%d=%s\n", i, argv[i]);
    if (argc > 1) {
        const DWORD attributes = GetFileAttributesA(argv[1]);
        const bool found =
            attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
        std::fprintf(f, "argument_file=%s\n", found ? "found" : "missing");
    }
    std::fprintf(f, "end\n");
    std::fclose(f);
    return 0;
}
