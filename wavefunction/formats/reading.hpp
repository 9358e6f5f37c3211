// What the readers of every format share beyond the line cursor: the bound on the memory a
// file may ask for, the short number of their messages and notes, the joining of notes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace wfn {

// The dense values (orbital coefficients over the model's functions or primitives, natural
// orbitals of a density matrix) a reader may hold for a file of `text_size` bytes: sixteen for
// each byte of text, and 2^20 more. A real file spends at least some sixteen bytes of text on
// each value it states (a formatted checkpoint's real of 16 columns, a Molden line "index
// coefficient" of some twenty), so real files stay far below it; it bounds the hostile or
// sparse ones, whose few lines would otherwise expand into gigabytes.
inline std::size_t value_budget(std::size_t text_size) {
    return 16 * text_size + (std::size_t{1} << 20);
}

// A number in a message or a note, to three significant digits ("%.3g": 0.0123, 1.5e-07).
std::string number_text(double v);

// The items with `separator` between them.
std::string join(const std::vector<std::string>& items, const std::string& separator);

}  // namespace wfn
