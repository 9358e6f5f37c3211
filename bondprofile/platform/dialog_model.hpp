// The dialog library: the VEK... calls build a description of one modal
// dialog, held by the caller and passed to every call, (rows of static text, edit fields and check
// boxes, optional raised frame, window properties); VEKCLOSEDIALOGBOXW hands it to the platform to
// show. This file is plain C++ and shared by every platform; it draws nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

struct Colour {
    int red = 0, green = 0, blue = 0;
    bool is_default = true;
};

struct DialogItem {
    enum class Kind { text, edit, check_box };
    Kind kind = Kind::text;
    int row = 0;             // 0-based row of the dialog, top to bottom
    bool in_frame = false;   // inside the raised frame
    Colour colour;           // static text only
    std::string text;        // static text or check-box label
    int width = 0;           // layout width: characters for edit fields
    char* buffer = nullptr;  // edit field: fixed-length text, blank-padded
    int buffer_length = 0;
    int* state = nullptr;  // check box: 0 clear, 1 ticked
};

struct DialogModel {
    std::string title;
    std::string properties;   // e.g. "topmost,no_maxminbox,no_sysmenu"
    std::string frame_style;  // "raised" when a frame was opened
    int frame_first_row = -1, frame_last_row = -1;
    std::vector<DialogItem> items;
    // The atom names of the run's model, set by the program beside the library calls: a dialog
    // that asks in words (the terminal's, for a person) lists them; the Win32 window does
    // not show them.
    std::vector<std::string> atom_names;
    // Set when the dialog is shown again after a mistake: what was wrong, for a dialog that
    // asks a person in words (the terminal's); the Win32 window is never asked again.
    std::string notice;
    // Set by the program beside the library calls: a dialog that asks a person one question at
    // a time (the terminal's) asks nothing after an edit field whose answer this rejects, and
    // returns as if accepted with that answer and the check boxes as they were, so that the
    // program can say what was wrong and ask again before a question that no longer matters.
    // The Win32 window shows every field at once and does not call it.
    std::function<bool(const std::string&)> accepts;
    // Every library call in order, with its text arguments, so that a test
    // can check what the program asked for.
    std::vector<std::string> calls;

    int row = 0;
    bool frame_open = false;
    Colour colour;

    bool has_property(const std::string& name) const;
    int row_count() const;
};

}  // namespace platform

// The library operations, named as the program calls them, each on the
// description being built (VEKOPENDIALOGBOXW starts it afresh). Texts come
// with their exact lengths; integers by reference.
using platform::DialogModel;
void VEKOPENDIALOGBOXW(DialogModel& dialog, const char* title, int title_length);
void VEKOPENBOXW(DialogModel& dialog, const char* style, int style_length, const char* caption,
                 int caption_length);
void VEKWINDOWPROPERTIESW(DialogModel& dialog, const char* properties, int length);
void VEKTEXTCOLORW(DialogModel& dialog, int red, int green, int blue);
void VEKWRITESTRINGW(DialogModel& dialog, const char* text, int length, int width, int flags);
void VEKFORMFEEDW(DialogModel& dialog);
void VEKTEXTCOLORDEFAULTW(DialogModel& dialog);
void VEKCLOSEBOXW(DialogModel& dialog);
void VEKEDITSTRINGW(DialogModel& dialog, char* buffer, int length, int width);
void VEKNEWLINEW(DialogModel& dialog);
void VEKCHECKBOXW(DialogModel& dialog, const char* label, int length, int* state);
void VEKCLOSEDIALOGBOXW(DialogModel& dialog, int mode, int* outcome, int flags);
