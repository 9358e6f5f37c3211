// Readers of the wavefunction formats: AIM .wfn, .wfx, Molden and formatted checkpoints
// (.fchk). Each takes the whole
// file as text (so tests and the fuzz target read from memory) and fills the one model of
// model.hpp. The format is chosen from the content; a file name's extension is only a hint.
// A broken file ends in a FormatError whose message names the file, the line and what was
// expected there; nothing is read past the first error.
#pragma once

#include <string>
#include <string_view>

#include "wavefunction/format_error.hpp"
#include "wavefunction/model/model.hpp"

namespace wfn {

enum class Format { wfn, wfx, molden, fchk, unknown };

// Choices a reader takes from its caller.
struct ReadOptions {
    // The density to read from a formatted checkpoint that holds several: "" for the most
    // correlated one it holds (cc, then ci, mp3, mp2, scf), or one by name in any letter case:
    // scf, mp2, mp3, cc, ci (any other name of a "Total NAME Density" field of the file works
    // too). Other formats hold one density only: a choice other than "" is an error there.
    std::string density;
};

// Guesses the format from the text; `name` (a file name) settles the cases where the text
// alone does not.
Format detect_format(std::string_view text, std::string_view name);

// True for a field line of a formatted checkpoint: a label of up to 40 characters starting
// with a letter, blanks, and the type letter I, R, C or L in column 44 ("Number of atoms
// ...  I  3", "Shell types  ...  I   N=  12").
bool fchk_field_line(std::string_view line);

// `name` is the file name the messages show.
Wavefunction read_wfn(std::string_view text, const std::string& name);
Wavefunction read_wfx(std::string_view text, const std::string& name);
Wavefunction read_molden(std::string_view text, const std::string& name);
Wavefunction read_fchk(std::string_view text, const std::string& name,
                       const ReadOptions& options = {});

// Reads a file of any format, then runs the self-check of self_check.hpp on what was read: the
// one way the programs read wavefunctions. Throws FormatError for a file that cannot be opened
// or read, of unknown format, broken, or failing the check.
Wavefunction read_wavefunction_file(const std::string& path, const ReadOptions& options = {});
// The same for a file's text already in memory; `name` is the file name the messages show.
Wavefunction read_wavefunction(std::string_view text, const std::string& name,
                               const ReadOptions& options = {});

}  // namespace wfn
