// The dialog library on plain Win32: platform::run_dialog shows the dialog
// that the VEK... calls described as one modal top-level window with STATIC,
// EDIT and BUTTON controls, laid out in rows in dialog units of the message
// font, and runs its own message loop until OK, Cancel or a close. No dialog
// template or resource is used, and nothing is remembered between dialogs.
//
// Names that outside tools (the test host in tests/win32) rely on:
//   window class   "BondprofileDialog"
//   edit fields    control IDs 101, 111, 121, ... in the order of the model
//   check boxes    control IDs 102, 112, 122, ... in the order of the model
//   static texts   control IDs 200, 201, 202, ... in the order of the model
//   buttons        IDOK (1) "OK", the default; IDCANCEL (2) "Cancel"
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace platform {

namespace {

constexpr char window_class[] = "BondprofileDialog";
constexpr int first_edit_id = 101;
constexpr int first_check_id = 102;
constexpr int id_step = 10;
constexpr int first_text_id = 200;

constexpr int outcome_closed = 0;
constexpr int outcome_accepted = 1;
constexpr int outcome_cancelled = 2;

// Dialog units of the font in use: 4 per average character width and 8 per
// character height, as Windows dialog templates count them.
struct Units {
    int base_x = 6, base_y = 13, text_height = 13;
    int x(int dlu) const { return MulDiv(dlu, base_x, 4); }
    int y(int dlu) const { return MulDiv(dlu, base_y, 8); }
};

struct Placed {
    const DialogItem* item = nullptr;
    RECT box{};
    int id = 0;
    HWND control = nullptr;
};

struct DialogState {
    const DialogModel* model = nullptr;
    HFONT font = nullptr;
    std::vector<Placed> placed;
    RECT frame{};
    bool has_frame = false;
    HWND focus = nullptr;  // control to give the focus back on activation
    bool done = false;
    int outcome = outcome_closed;
};

COLORREF colour_of(const Colour& c) { return RGB(c.red, c.green, c.blue); }

bool is_text_only(const std::vector<const DialogItem*>& row) {
    return std::all_of(row.begin(), row.end(),
                       [](const DialogItem* item) { return item->kind == DialogItem::Kind::text; });
}

// The message font of the desktop (what dialogs normally use), or the stock
// GUI font when it cannot be had.
HFONT make_font(bool& owned) {
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        if (HFONT font = CreateFontIndirectA(&metrics.lfMessageFont)) {
            owned = true;
            return font;
        }
    }
    owned = false;
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

int text_width(HDC dc, const std::string& text) {
    SIZE size{0, 0};
    if (!text.empty()) GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
}

// Sizes of the controls, the frame and the buttons, in client pixels.
// Returns the client size of the whole window.
SIZE lay_out(DialogState& state, HDC dc, const Units& u) {
    const DialogModel& model = *state.model;
    const int rows = model.row_count();
    std::vector<std::vector<const DialogItem*>> by_row(static_cast<std::size_t>(rows));
    for (const DialogItem& item : model.items)
        by_row[static_cast<std::size_t>(item.row)].push_back(&item);

    int frame_first = -1, frame_last = -1;
    if (!model.frame_style.empty() && model.frame_first_row >= 0) {
        frame_first = model.frame_first_row;
        frame_last = model.frame_last_row;
        for (const DialogItem& item : model.items)
            if (item.in_frame) frame_last = std::max(frame_last, item.row);
        if (frame_last < frame_first) frame_last = frame_first;
    }

    const int margin_x = u.x(7), margin_y = u.y(7);
    const int pad_x = u.x(6), pad_y = u.y(5);
    const int item_gap = u.x(4), row_gap = u.y(3), group_gap = u.y(6);
    const int check_box = GetSystemMetrics(SM_CXMENUCHECK);

    int y = margin_y;
    int widest = 0;  // widest row, frame padding included
    int next_edit = first_edit_id, next_check = first_check_id, next_text = first_text_id;
    for (int r = 0; r < rows; ++r) {
        const auto& row = by_row[static_cast<std::size_t>(r)];
        const bool in_frame = frame_first >= 0 && r >= frame_first && r <= frame_last;
        if (r == frame_first) {
            state.frame.top = y;
            y += pad_y;
        } else if (r > 0 && r - 1 == frame_last) {
            y += group_gap;
        } else if (r > 0) {
            const auto& above = by_row[static_cast<std::size_t>(r - 1)];
            // Lines of running text follow each other closely; rows with
            // controls get air between them.
            if (!(is_text_only(row) && is_text_only(above) && !row.empty() && !above.empty()))
                y += row_gap;
        }

        // An empty row only adds space, half a line.
        int height = row.empty() ? u.y(4) : 0;
        int x = margin_x + (in_frame ? pad_x : 0);
        const std::size_t first_of_row = state.placed.size();
        for (const DialogItem* item : row) {
            Placed p;
            p.item = item;
            int w = 0, h = 0;
            switch (item->kind) {
                case DialogItem::Kind::text:
                    w = std::max(text_width(dc, item->text), u.base_x * item->width);
                    h = u.text_height;
                    p.id = next_text++;
                    break;
                case DialogItem::Kind::edit:
                    w = u.base_x * std::max(item->width, 1) + 2 * GetSystemMetrics(SM_CXEDGE) + 4;
                    h = u.y(14);
                    p.id = next_edit;
                    next_edit += id_step;
                    break;
                case DialogItem::Kind::check_box:
                    w = check_box + u.x(4) + text_width(dc, item->text);
                    h = u.y(10);
                    p.id = next_check;
                    next_check += id_step;
                    break;
            }
            if (x > margin_x + (in_frame ? pad_x : 0)) x += item_gap;
            p.box = RECT{x, 0, x + w, h};
            x += w;
            height = std::max(height, h);
            state.placed.push_back(p);
        }
        for (std::size_t i = first_of_row; i < state.placed.size(); ++i) {
            RECT& box = state.placed[i].box;
            const int h = box.bottom;
            box.top = y + (height - h) / 2;
            box.bottom = box.top + h;
        }
        y += height;
        widest = std::max(widest, x + (in_frame ? pad_x : 0) - margin_x);
        if (r == frame_last) {
            y += pad_y;
            state.frame.bottom = y;
            state.has_frame = true;
        }
    }

    const int button_w = u.x(50), button_h = u.y(14);
    widest = std::max(widest, 2 * button_w + item_gap);
    if (state.has_frame) {
        state.frame.left = margin_x;
        state.frame.right = margin_x + widest;
    }
    y += u.y(7);
    const int right = margin_x + widest;
    const RECT ok{right - 2 * button_w - item_gap, y, right - button_w - item_gap, y + button_h};
    const RECT cancel{right - button_w, y, right, y + button_h};
    Placed ok_button, cancel_button;
    ok_button.box = ok;
    ok_button.id = IDOK;
    cancel_button.box = cancel;
    cancel_button.id = IDCANCEL;
    state.placed.push_back(ok_button);
    state.placed.push_back(cancel_button);
    return SIZE{right + margin_x, y + button_h + margin_y};
}

// The fixed-length buffer without its blank filler.
std::string initial_text(const DialogItem& item) {
    if (item.buffer == nullptr || item.buffer_length <= 0) return {};
    std::string text(item.buffer, static_cast<std::size_t>(item.buffer_length));
    const std::size_t last = text.find_last_not_of(' ');
    text.resize(last == std::string::npos ? 0 : last + 1);
    return text;
}

HWND create_control(HWND parent, const Placed& p, HFONT font) {
    const char* cls = "BUTTON";
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD ex_style = 0;
    std::string text;
    if (p.item == nullptr) {
        style |= WS_TABSTOP | WS_GROUP | (p.id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        text = p.id == IDOK ? "OK" : "Cancel";
    } else if (p.item->kind == DialogItem::Kind::text) {
        cls = "STATIC";
        style |= SS_LEFT | SS_NOPREFIX;
        text = p.item->text;
    } else if (p.item->kind == DialogItem::Kind::edit) {
        cls = "EDIT";
        style |= WS_TABSTOP | WS_GROUP | ES_LEFT | ES_AUTOHSCROLL;
        ex_style = WS_EX_CLIENTEDGE;
    } else {
        style |= WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX;
        text = p.item->text;
    }
    HWND control = CreateWindowExA(ex_style, cls, text.c_str(), style, p.box.left, p.box.top,
                                   p.box.right - p.box.left, p.box.bottom - p.box.top, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(p.id)),
                                   GetModuleHandleA(nullptr), nullptr);
    if (control == nullptr) return nullptr;
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (p.item != nullptr && p.item->kind == DialogItem::Kind::edit) {
        SendMessageA(control, EM_SETLIMITTEXT,
                     static_cast<WPARAM>(std::max(p.item->buffer_length, 0)), 0);
        SetWindowTextA(control, initial_text(*p.item).c_str());
    }
    if (p.item != nullptr && p.item->kind == DialogItem::Kind::check_box)
        SendMessageA(control, BM_SETCHECK,
                     p.item->state != nullptr && *p.item->state != 0 ? BST_CHECKED : BST_UNCHECKED,
                     0);
    return control;
}

// Writes what the user entered back through the model's pointers: edit
// texts blank-padded (or cut) to their buffer length, check boxes as 1/0.
void store_results(const DialogState& state) {
    for (const Placed& p : state.placed) {
        if (p.item == nullptr || p.control == nullptr) continue;
        const DialogItem& item = *p.item;
        if (item.kind == DialogItem::Kind::edit && item.buffer != nullptr &&
            item.buffer_length > 0) {
            const int length = GetWindowTextLengthA(p.control);
            std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
            const int got = GetWindowTextA(p.control, text.data(), static_cast<int>(text.size()));
            text.resize(static_cast<std::size_t>(std::max(got, 0)));
            text.resize(static_cast<std::size_t>(item.buffer_length), ' ');
            std::copy(text.begin(), text.end(), item.buffer);
        } else if (item.kind == DialogItem::Kind::check_box && item.state != nullptr) {
            *item.state = SendMessageA(p.control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
        }
    }
}

const Placed* placed_for(const DialogState& state, HWND control) {
    for (const Placed& p : state.placed)
        if (p.control == control) return &p;
    return nullptr;
}

// Ends the message loop. A click sent from another thread (a test driver,
// an accessibility tool) is handled inside GetMessage, which would go on
// waiting for a posted message; the posted WM_NULL lets it return.
void finish(HWND window, DialogState& state) {
    state.done = true;
    PostMessageA(window, WM_NULL, 0, 0);
}

LRESULT CALLBACK dialog_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (state == nullptr) return DefWindowProcA(window, message, wparam, lparam);

    switch (message) {
        case WM_CTLCOLORSTATIC: {
            // Static texts and the check box label; the edit field is not asked.
            HDC dc = reinterpret_cast<HDC>(wparam);
            const Placed* p = placed_for(*state, reinterpret_cast<HWND>(lparam));
            const bool coloured = p != nullptr && p->item != nullptr &&
                                  p->item->kind == DialogItem::Kind::text &&
                                  !p->item->colour.is_default;
            SetTextColor(dc, coloured ? colour_of(p->item->colour) : GetSysColor(COLOR_BTNTEXT));
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            if (state->has_frame) DrawEdge(dc, &state->frame, EDGE_RAISED, BF_RECT);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_COMMAND:
            if (HIWORD(wparam) == BN_CLICKED &&
                (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
                if (LOWORD(wparam) == IDOK) {
                    store_results(*state);
                    state->outcome = outcome_accepted;
                } else {
                    state->outcome = outcome_cancelled;
                }
                finish(window, *state);
                return 0;
            }
            break;
        case DM_GETDEFID:
            // Asked by IsDialogMessage when Enter is pressed.
            return MAKELRESULT(IDOK, DC_HASDEFID);
        case WM_ACTIVATE:
            // A plain window would take the focus itself on activation; give it
            // back to the control that had it (the edit field at first).
            if (LOWORD(wparam) == WA_INACTIVE) {
                HWND focused = GetFocus();
                if (focused != nullptr && IsChild(window, focused)) state->focus = focused;
            } else if (state->focus != nullptr) {
                SetFocus(state->focus);
                return 0;
            }
            break;
        case WM_CLOSE:
            // Alt+F4 or the window manager: neither accepted nor cancelled.
            state->outcome = outcome_closed;
            finish(window, *state);
            return 0;
        default:
            break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

bool register_class() {
    static bool registered = false;
    if (registered) return true;
    WNDCLASSEXA cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = dialog_procedure;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
    cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    cls.lpszClassName = window_class;
    registered = RegisterClassExA(&cls) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

}  // namespace

int run_dialog(const DialogModel& dialog) {
    if (!register_class()) return outcome_closed;

    DialogState state;
    state.model = &dialog;
    bool font_owned = false;
    state.font = make_font(font_owned);

    Units units;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old_font = SelectObject(dc, state.font);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    // The average width of the alphabet, the way Windows derives the
    // horizontal dialog base unit.
    const int alphabet = text_width(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    units.base_x = std::max(1, (alphabet / 26 + 1) / 2);
    units.base_y = std::max(1, static_cast<int>(metrics.tmHeight));
    units.text_height = units.base_y;
    const SIZE client = lay_out(state, dc, units);
    SelectObject(dc, old_font);
    ReleaseDC(nullptr, dc);

    DWORD style = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
    if (!dialog.has_property("no_sysmenu")) style |= WS_SYSMENU;
    if (!dialog.has_property("no_maxminbox")) style |= WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    DWORD ex_style = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    if (dialog.has_property("topmost")) ex_style |= WS_EX_TOPMOST;

    RECT outer{0, 0, client.cx, client.cy};
    AdjustWindowRectEx(&outer, style, FALSE, ex_style);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const int left = work.left + std::max(0L, (work.right - work.left - width) / 2);
    const int top = work.top + std::max(0L, (work.bottom - work.top - height) / 2);

    HWND window =
        CreateWindowExA(ex_style, window_class, dialog.title.c_str(), style, left, top, width,
                        height, nullptr, nullptr, GetModuleHandleA(nullptr), &state);
    if (window == nullptr) {
        if (font_owned) DeleteObject(state.font);
        return outcome_closed;
    }
    for (Placed& p : state.placed) {
        p.control = create_control(window, p, state.font);
        if (state.focus == nullptr && p.control != nullptr && p.item != nullptr &&
            p.item->kind == DialogItem::Kind::edit)
            state.focus = p.control;
    }
    if (state.focus == nullptr) state.focus = GetDlgItem(window, IDOK);

    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetFocus(state.focus);
    UpdateWindow(window);

    while (!state.done) {
        MSG msg;
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            // Somebody asked the whole program to quit: leave the dialog as
            // closed and keep the request for whoever runs the next loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            state.outcome = outcome_closed;
            break;
        }
        if (got == -1) {
            state.outcome = outcome_closed;
            break;
        }
        if (!IsDialogMessageA(window, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    DestroyWindow(window);
    if (font_owned) DeleteObject(state.font);
    return state.outcome;
}

}  // namespace platform
