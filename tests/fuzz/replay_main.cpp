// Replays fuzz inputs without a fuzzing compiler: every file named on the command line, or
// every file in every folder named, through the target. `--selector N` puts the byte N before
// each file's bytes (a target's first byte picks what it does with the rest), so that plain
// files replay as seeds do. A path that does not exist ends the replay with status 77, which
// CTest counts as skipped: folders beside the repository may be absent.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
int replay(const std::filesystem::path& file, const std::string& prefix) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes = prefix + std::string((std::istreambuf_iterator<char>(in)),
                                                   std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> files;
    std::string prefix;
    for (int k = 1; k < argc; ++k) {
        if (std::string(argv[k]) == "--selector" && k + 1 < argc) {
            prefix.assign(1, static_cast<char>(std::stoi(argv[++k])));
            continue;
        }
        const std::filesystem::path path = std::filesystem::absolute(argv[k]);
        if (!std::filesystem::exists(path)) {
            std::printf("%s is absent: nothing replayed\n", path.string().c_str());
            return 77;
        }
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else {
            files.push_back(path);
        }
    }
    int replayed = 0;
    for (const auto& file : files) replayed += replay(file, prefix);
    std::printf("replayed %d inputs\n", replayed);
    return replayed > 0 ? 0 : 1;
}
