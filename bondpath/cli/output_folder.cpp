// The output folder of --all: what is in it, whether --all may write there, and the removal of
// an earlier run. Entries are judged by their own status, not a link's target: a link named like
// a bond folder is foreign, so nothing outside the folder is ever removed through it.
#include "bondpath/cli/output_folder.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace bondpath {

namespace fs = std::filesystem;

namespace {

// Plain ASCII ranges, so the answer does not hang on the locale as it would with std::isupper and
// its kin.
bool upper(char c) { return c >= 'A' && c <= 'Z'; }
bool lower(char c) { return c >= 'a' && c <= 'z'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// "C1", "Cl12", "X3": a capital, at most one small letter, then digits.
bool atom_label(std::string_view s) {
    if (s.empty() || !upper(s[0])) return false;
    std::size_t at = 1;
    // In "Cl12" this moves past the l, so the digits start at 2; in "C1" it stays at 1.
    if (at < s.size() && lower(s[at])) ++at;
    // A label without a number ("C", "Cl") ends here: all_of over an empty range is true and would
    // let it pass.
    if (at == s.size()) return false;
    return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(at), s.end(), digit);
}

bool run_file_name(std::string_view name) {
    constexpr std::string_view part = ".part";
    // The strict comparison keeps a file named just ".part" from being cut down to an empty name.
    if (name.size() > part.size() && name.substr(name.size() - part.size()) == part)
        name.remove_suffix(part.size());
    return std::find(std::begin(all_run_files), std::end(all_run_files), name) !=
           std::end(all_run_files);
}

// A bond folder holds qx_pro.out (or, from a run that was killed, its .part) and files only.
bool bond_folder(const fs::path& dir) {
    std::error_code ec;
    // symlink_status looks at the entry itself, so a link called qx_pro.out does not make its
    // folder a bond folder.
    if (!fs::is_regular_file(fs::symlink_status(dir / "qx_pro.out", ec)) &&
        !fs::is_regular_file(fs::symlink_status(dir / "qx_pro.out.part", ec)))
        return false;
    // One subfolder or link inside is enough to refuse the whole folder, because what passes here
    // is later deleted with remove_all, contents and all.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (!fs::is_regular_file(it->symlink_status(ec))) return false;
    // A read error also ends the loop, so a folder that could not be listed to its end does not
    // count as a bond folder.
    return !ec;
}

// bonds.csv as --all writes it: its header starts with these columns.
bool bonds_csv(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // The expected start, "bond,atom1,atom2,", is exactly 17 characters. A shorter file makes read
    // fail, so the stream tests false and the file is not taken for a table of --all.
    std::string head(17, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    return in && head == "bond,atom1,atom2,";
}

}  // namespace

// Splitting at the first hyphen is enough, since a label holds none: "C1-H7-2" leaves "H7-2" as
// the second label, which fails on its inner hyphen.
bool bond_folder_name(std::string_view name) {
    const std::size_t hyphen = name.find('-');
    return hyphen != std::string_view::npos && atom_label(name.substr(0, hyphen)) &&
           atom_label(name.substr(hyphen + 1));
}

OutputFolder look_at_output_folder(const fs::path& dir) {
    OutputFolder out;
    std::error_code ec;
    // status follows links here, so the output folder itself may be a link to a folder; only the
    // entries inside are judged by symlink_status.
    const fs::file_status status = fs::status(dir, ec);
    if (!fs::exists(status)) return out;
    if (!fs::is_directory(status))
        throw std::runtime_error("the output folder " + dir.string() + " is not a folder");
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        const fs::file_status own = it->symlink_status(ec);
        if (ec) break;
        // Sorts each entry into exactly one list. The tests look at kind and name together: a
        // folder called bonds.csv or a plain file called C1-H7 matches no branch and ends up
        // foreign.
        if (fs::is_directory(own) && name == staging_folder_name) {
            out.stale.push_back(path);
        } else if (fs::is_regular_file(own) && run_file_name(name)) {
            out.run.push_back(path);
            // The name alone proves nothing: the header must match too. A leftover bonds.csv.part
            // is listed as the run's file but does not mark a finished run.
            if (name == "bonds.csv" && bonds_csv(path)) out.earlier_run = true;
        } else if (fs::is_directory(own) && bond_folder_name(name) && bond_folder(path)) {
            out.run.push_back(path);
        } else {
            // The slash lets the refusal message tell folders from files.
            out.foreign.push_back(name + (fs::is_directory(own) ? "/" : ""));
        }
    }
    if (ec)
        throw std::runtime_error("cannot read the folder " + dir.string() + ": " + ec.message());
    return out;
}

// Foreign entries are reported first, and only then files of a run without a valid bonds.csv. A
// folder with nothing but a stale staging folder passes, since neither list holds it.
std::string refusal(const OutputFolder& folder, const std::string& dir, bool force) {
    if (force) return {};
    if (!folder.foreign.empty())
        return dir + " holds what bondpath --all does not write (" + listed_names(folder.foreign) +
               "): name another --output-dir, or give --force to write there all the same (an "
               "earlier run's bond folders and files are replaced, the rest is left alone)";
    if (!folder.earlier_run && !folder.run.empty()) {
        std::vector<std::string> names;
        for (const fs::path& p : folder.run) names.push_back(p.filename().string());
        return dir + " holds bond folders or files of --all (" + listed_names(names) +
               ") but no bonds.csv of a finished run: name another --output-dir, or give --force "
               "to replace them";
    }
    return {};
}

std::string left_alone(const OutputFolder& folder, const std::string& dir) {
    if (folder.foreign.empty()) return {};
    return dir +
           " also holds what --all does not write, left as it was: " + listed_names(folder.foreign);
}

void remove_earlier_run(const OutputFolder& folder) {
    // The foreign names are never touched, as they are not in either list. The first failure
    // throws, so what was removed before it is gone and the rest stays.
    for (const auto* list : {&folder.stale, &folder.run})
        for (const fs::path& p : *list) {
            std::error_code ec;
            fs::remove_all(p, ec);
            if (ec) throw std::runtime_error("cannot remove " + p.string() + ": " + ec.message());
        }
}

// The staging folder lies inside the output folder, so commit() can move entries with plain
// renames from one folder to its parent.
StagedOutput::StagedOutput(const fs::path& dir) : dir_(dir), staging_(dir / staging_folder_name) {
    std::error_code ec;
    // This must be asked before create_directories, after which a new folder looks like an old
    // one. It decides whether a failed run may take the folder away again.
    const bool existed = fs::exists(fs::symlink_status(dir, ec));
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir))
        throw std::runtime_error("cannot make the folder " + dir.string() +
                                 (ec ? ": " + ec.message() : ""));
    made_dir_ = !existed;
    fs::remove_all(staging_, ec);  // a killed run's
    if (!ec) fs::create_directory(staging_, ec);
    if (ec) {
        if (made_dir_) fs::remove(dir_, ec);
        throw std::runtime_error("cannot make the folder " + staging_.string() + ": " +
                                 ec.message());
    }
}

StagedOutput::~StagedOutput() {
    // After commit() nothing is left to undo. Otherwise errors are swallowed through ec, since a
    // destructor must not throw while another exception may be on its way.
    if (done_) return;
    std::error_code ec;
    fs::remove_all(staging_, ec);
    if (made_dir_) fs::remove(dir_, ec);  // only if empty: nothing but the run was there
}

// The earlier run goes only now, when the new files are complete. `earlier` must be a look at the
// same folder taken before the staging folder was made or reused.
void StagedOutput::commit(const OutputFolder& earlier) {
    OutputFolder old = earlier;
    old.stale.clear();  // the staging folder is this run's now
    remove_earlier_run(old);
    std::vector<fs::path> written;
    std::error_code ec;
    // The names are gathered before the first rename, because moving entries out of a folder while
    // iterating over it leaves open which ones the iterator still shows.
    for (fs::directory_iterator it(staging_, ec), end; !ec && it != end; it.increment(ec))
        written.push_back(it->path());
    if (ec)
        throw std::runtime_error("cannot read the folder " + staging_.string() + ": " +
                                 ec.message());
    // Bond folders first, the tables last: a folder cut short here still has no bonds.csv and
    // is refused by the next run rather than taken for a finished one.
    std::stable_partition(written.begin(), written.end(), [](const fs::path& p) {
        std::error_code e;
        return fs::is_directory(fs::symlink_status(p, e));
    });
    for (const fs::path& from : written) {
        fs::rename(from, dir_ / from.filename(), ec);
        if (ec)
            throw std::runtime_error("cannot move " + from.string() + " into " + dir_.string() +
                                     ": " + ec.message());
    }
    fs::remove(staging_, ec);
    // Set only after the last rename. If something above throws, the destructor still removes the
    // unmoved entries with the staging folder, while those already moved stay in the output
    // folder.
    done_ = true;
}

// Takes the list by value because it sorts it. Ten names give the first eight, joined by commas,
// and then ", ... (10 in all)".
std::string listed_names(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    std::string out;
    for (std::size_t k = 0; k < names.size() && k < 8; ++k) out += (k ? ", " : "") + names[k];
    if (names.size() > 8) out += ", ... (" + std::to_string(names.size()) + " in all)";
    return out;
}

// Unlike look_at_output_folder this never sets earlier_run, so refusal() does not suit its result:
// with any file in `run` it would refuse. Callers test `foreign` themselves, as run_plane_map
// does.
OutputFolder look_at_own_files(const fs::path& dir,
                               const std::function<bool(std::string_view)>& own_file) {
    OutputFolder folder;
    std::error_code ec;
    const fs::file_status status = fs::status(dir, ec);
    if (!fs::exists(status)) return folder;
    if (!fs::is_directory(status))
        throw std::runtime_error("the output folder " + dir.string() + " is not a folder");
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const fs::file_status own = it->symlink_status(ec);
        if (ec) break;
        std::string_view plain = name;
        // Five is the length of ".part". own_file sees the name without it, while the lists keep
        // the entry's full path or name.
        if (plain.size() > 5 && plain.ends_with(".part")) plain.remove_suffix(5);
        if (fs::is_directory(own) && name == staging_folder_name)
            folder.stale.push_back(it->path());
        else if (fs::is_regular_file(own) && own_file(plain))
            folder.run.push_back(it->path());
        else
            folder.foreign.push_back(name + (fs::is_directory(own) ? "/" : ""));
    }
    if (ec)
        throw std::runtime_error("cannot read the folder " + dir.string() + ": " + ec.message());
    return folder;
}

}  // namespace bondpath
