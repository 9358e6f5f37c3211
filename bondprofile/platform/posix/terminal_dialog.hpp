// The reference-atom dialog on a terminal: asked on standard error, answered
// on standard input, so that standard output carries host lines only. A script
// that pipes the answers is shown nothing.
// One input line per edit field and check box, in their order on the dialog:
// the text of the field (cut at its length), then the box (y, yes, 1 or true
// in any case ticks it). End of input before every answer is read cancels.
#pragma once

#include <cstdio>

#include "platform/dialog_model.hpp"

namespace platform {

// Reads the answers from in and writes them back into the model's fields.
// Returns 1 when every answer was read, 2 when the input ended first (then
// nothing is written back).
int answer_terminal_dialog(const DialogModel& dialog, std::FILE* in);

// The dialog for a person at a terminal: the explanation text (or, when the dialog is
// shown again, its notice of what was wrong), the model's atom names wrapped to `width`
// columns, then one question per edit field ("Atom names : ") and check box ("Reverse
// direction of plot? [y/N] ") on out, each answered by a line of in. The end of input at
// either question cancels (2); otherwise 1, with the answers written back. An edit field's
// answer that the model's `accepts` rejects ends the questions there (1, that answer
// written back, the check boxes left as they were).
int ask_terminal_dialog(const DialogModel& dialog, std::FILE* in, std::FILE* out, bool colour,
                        int width);

// True for the answers that tick a check box.
bool is_yes(const char* answer);

}  // namespace platform
