// The folder that bondpath --all writes into is its own: before it writes, the files of an
// earlier --all run there go (its bond folders and its tables), so that no bond of another
// molecule stays beside the new ones. An earlier run is recognised by its bonds.csv; a folder
// that holds anything else is refused untouched, unless forced, and what no run writes is never
// removed. What counts as a run's file is listed here, in one place.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bondpath {

// The files an --all run (and the tools that work on its folder) put at the top of the folder.
// A new file of --all's goes here too, or the next run into the folder refuses it as foreign.
inline constexpr std::string_view all_run_files[] = {
    // clang-format off
    "bonds.txt", "bonds.csv", "critical_points.csv", "summary.csv",
    "graph.dat", "graph.pdb", "graph.html",
    "graph.png", "graph.svg",  // bondprofile-plot --graph
    "atoms.csv", "atoms.txt", "delocalisation.csv", "atomic_overlaps.txt",  // --atoms
    // clang-format on
};

// The folder inside the output folder where a run writes everything first; its contents move
// into the output folder only once they are complete, so that a run that fails leaves the
// output folder as it was. One left by a run that was killed is the run's own, and goes.
inline constexpr std::string_view staging_folder_name = ".bondpath-all.part";

// True for a bond folder's name: two atom labels as the report names them, element symbol
// (or X) and number, joined by a hyphen ("C1-H7", "Cl12-X3").
bool bond_folder_name(std::string_view name);

// What an output folder holds.
struct OutputFolder {
    bool earlier_run = false;                  // a bonds.csv of --all
    std::vector<std::filesystem::path> run;    // the bond folders and files an --all run writes
    std::vector<std::filesystem::path> stale;  // a staging folder left by a killed run
    std::vector<std::string> foreign;          // names of everything else
};

// Looks at `dir` without changing anything; a missing folder holds nothing. A bond folder is
// a folder of that name holding qx_pro.out and no folder; files of these names with ".part"
// after them (left by a run that was killed) are the run's too. Throws std::runtime_error when
// the folder cannot be read.
OutputFolder look_at_output_folder(const std::filesystem::path& dir);

// The folder of a run that writes nothing but the files that `own_file` names (--map, --nci,
// --cube): those files (and their .part) are an earlier run's, a killed run's staging folder is
// stale, and the rest is foreign. Entries are judged by their own status, never a link's.
// Throws std::runtime_error as look_at_output_folder does.
OutputFolder look_at_own_files(const std::filesystem::path& dir,
                               const std::function<bool(std::string_view)>& own_file);

// Names as a message lists them: sorted, the first eight, then how many in all.
std::string listed_names(std::vector<std::string> names);

// The refusal, or empty when --all may write there: it may when the folder holds nothing, or
// an earlier run's files and nothing else, or (`force`) anything.
std::string refusal(const OutputFolder& folder, const std::string& dir, bool force);

// What a forced run left in the folder, for a note; empty when nothing.
std::string left_alone(const OutputFolder& folder, const std::string& dir);

// Removes the earlier run's files and bond folders (and a stale staging folder). Throws
// std::runtime_error naming what could not be removed.
void remove_earlier_run(const OutputFolder& folder);

// A run's writing place: made in `dir` (and `dir` with it, if it is missing) by the
// constructor. commit() removes the earlier run (as remove_earlier_run) and moves what was
// written into `dir`; without commit() the destructor removes the staging folder, and `dir`
// too when this made it, and `dir` is as it was. Throws std::runtime_error when a folder
// cannot be made or an entry cannot be moved.
class StagedOutput {
  public:
    explicit StagedOutput(const std::filesystem::path& dir);
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;
    ~StagedOutput();
    const std::filesystem::path& path() const { return staging_; }
    void commit(const OutputFolder& earlier);

  private:
    std::filesystem::path dir_, staging_;
    bool made_dir_ = false, done_ = false;
};

}  // namespace bondpath
