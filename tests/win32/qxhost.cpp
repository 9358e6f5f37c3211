// A stand-in for the host window application, for the end-to-end tests under
// Wine. It owns a top-level window titled "QXWINMAIN", appends every
// WM_COPYDATA text it receives to a log file (one line per message, flushed at
// once) and quits after "PROG_FINISH". It can also answer the reference-atom
// dialog from a script and record what it saw of that dialog, or play a hung
// host that never reads its messages. It checks nothing itself; e2e.sh does.
//
// qxhost.exe LOG [--script FILE] [--observe FILE] [--hang] [--show] [--lifetime SECONDS]
// qxhost.exe --keep-alive SECONDS
//
// The second form opens no window and only waits: while any program runs,
// Wine keeps its system processes, so the next start in the session is fast.
//
// LOG is created (emptied) only once the window exists, so a driver can wait
// for it before starting the program. The dialog script has key=value lines:
//   names=TEXT       put TEXT into the edit field (WM_SETTEXT to control 101)
//   reverse=y|n      tick or clear the check box (control 102)
//   action=ok|cancel|enter|escape|close|none
//                    press OK or Cancel, send the Enter or Esc key to the
//                    control with the focus, send WM_CLOSE, or do nothing
//   wait_ms=N        leave the dialog alone for N ms first (screenshots)
// Without a script a dialog is cancelled, so that no run can hang on it.
// The observation file gets key=value lines about the dialog as first seen.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr char host_title[] = "QXWINMAIN";
constexpr char dialog_title[] = "Atoms to define reference vector";
constexpr UINT_PTR poll_timer = 1;
constexpr UINT_PTR lifetime_timer = 2;
constexpr UINT_PTR act_timer = 3;
constexpr int edit_id = 101;
constexpr int check_id = 102;

struct Options {
    std::string log_path, script_path, observe_path;
    bool hang = false, show = false;
    int lifetime_seconds = 120;
};

Options options;
std::FILE* log_file = nullptr;
HWND list_box = nullptr;
std::map<std::string, std::string> script;
int dialog_seen_ticks = 0;  // timer ticks since the dialog became visible
bool dialog_done = false;
HWND dialog_window = nullptr;

std::map<std::string, std::string> read_script(const std::string& path) {
    std::map<std::string, std::string> values;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return values;
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, f) != nullptr) {
        std::string line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        const std::size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
        values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    std::fclose(f);
    return values;
}

// Text of a control in another process: WM_GETTEXT is marshalled across
// processes, GetWindowText is not for controls.
std::string text_of(HWND window) {
    std::vector<char> buffer(1024, '\0');
    SendMessageA(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    return buffer.data();
}

std::string class_of(HWND window) {
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// The commonest colour inside a control's rectangle on the screen, other
// than the colour of its top-left pixel (its background): the ink of a text.
std::string ink_of(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return "none";
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(h), pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    std::map<DWORD, int> counts;
    const DWORD background = pixels[0] & 0xffffff;
    for (DWORD p : pixels)
        if ((p & 0xffffff) != background) ++counts[p & 0xffffff];
    DWORD best = background;
    int best_count = 0;
    for (const auto& [colour, count] : counts)
        if (count > best_count) best = colour, best_count = count;
    char text[16];
    std::snprintf(text, sizeof text, "%06lx", static_cast<unsigned long>(best));
    return best_count == 0 ? "none" : text;
}

void observe(HWND dialog) {
    if (options.observe_path.empty()) return;
    std::FILE* f = std::fopen(options.observe_path.c_str(), "wb");
    if (f == nullptr) return;
    const LONG_PTR style = GetWindowLongPtrA(dialog, GWL_STYLE);
    const LONG_PTR ex_style = GetWindowLongPtrA(dialog, GWL_EXSTYLE);
    std::fprintf(f, "class=%s\n", class_of(dialog).c_str());
    std::fprintf(f, "title=%s\n", text_of(dialog).c_str());
    std::fprintf(f, "topmost=%d\n", (ex_style & WS_EX_TOPMOST) ? 1 : 0);
    std::fprintf(f, "caption=%d\n", (style & WS_CAPTION) == WS_CAPTION ? 1 : 0);
    std::fprintf(f, "sysmenu=%d\n", (style & WS_SYSMENU) ? 1 : 0);
    std::fprintf(f, "minimizebox=%d\n", (style & WS_MINIMIZEBOX) ? 1 : 0);
    std::fprintf(f, "maximizebox=%d\n", (style & WS_MAXIMIZEBOX) ? 1 : 0);

    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui);
    std::fprintf(f, "focus=%d\n", gui.hwndFocus ? GetDlgCtrlID(gui.hwndFocus) : -1);
    std::fprintf(f, "active=%d\n", gui.hwndActive == dialog ? 1 : 0);

    // One line per control, in creation order (EnumChildWindows keeps the
    // z-order, which for controls that never moved is the creation order).
    struct Walk {
        std::FILE* f;
    } walk{f};
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM data) -> BOOL {
            std::FILE* out = reinterpret_cast<Walk*>(data)->f;
            const int id = GetDlgCtrlID(child);
            const std::string cls = class_of(child);
            const LONG_PTR cstyle = GetWindowLongPtrA(child, GWL_STYLE);
            std::fprintf(out, "control %d %s text=%s", id, cls.c_str(), text_of(child).c_str());
            if (_stricmp(cls.c_str(), "Edit") == 0)
                std::fprintf(out, " limit=%ld",
                             static_cast<long>(SendMessageA(child, EM_GETLIMITTEXT, 0, 0)));
            if (_stricmp(cls.c_str(), "Button") == 0) {
                const LONG_PTR kind = cstyle & BS_TYPEMASK;
                if (kind == BS_AUTOCHECKBOX || kind == BS_CHECKBOX)
                    std::fprintf(out, " check=%ld",
                                 static_cast<long>(SendMessageA(child, BM_GETCHECK, 0, 0)));
                if (kind == BS_DEFPUSHBUTTON) std::fprintf(out, " default=1");
            }
            if (_stricmp(cls.c_str(), "Static") == 0)
                std::fprintf(out, " ink=%s", ink_of(child).c_str());
            std::fprintf(out, "\n");
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&walk));
    std::fclose(f);
}

void press_key(HWND target, WPARAM key) {
    PostMessageA(target, WM_KEYDOWN, key, 1);
    PostMessageA(target, WM_KEYUP, key, 0xC0000001);
}

void act(HWND dialog) {
    const std::string action = script.count("action") ? script["action"] : "cancel";
    if (script.count("names"))
        SendMessageA(GetDlgItem(dialog, edit_id), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(script["names"].c_str()));
    if (script.count("reverse"))
        SendMessageA(GetDlgItem(dialog, check_id), BM_SETCHECK,
                     script["reverse"] == "y" ? BST_CHECKED : BST_UNCHECKED, 0);

    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui);
    HWND focus = gui.hwndFocus ? gui.hwndFocus : dialog;
    if (action == "ok")
        SendMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    else if (action == "cancel")
        SendMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    else if (action == "enter")
        press_key(focus, VK_RETURN);
    else if (action == "escape")
        press_key(focus, VK_ESCAPE);
    else if (action == "close")
        PostMessageA(dialog, WM_CLOSE, 0, 0);
}

void poll_dialog(HWND host) {
    if (dialog_done) return;
    HWND dialog = FindWindowA(nullptr, dialog_title);
    if (dialog == nullptr || !IsWindowVisible(dialog)) {
        dialog_seen_ticks = 0;
        return;
    }
    // Let the dialog finish showing itself (focus, first paint) first.
    if (++dialog_seen_ticks < 3) return;
    dialog_done = true;
    observe(dialog);
    const int wait_ms = script.count("wait_ms") ? std::atoi(script["wait_ms"].c_str()) : 0;
    if (wait_ms > 0) {
        dialog_window = dialog;
        SetTimer(host, act_timer, static_cast<UINT>(wait_ms), nullptr);
    } else {
        act(dialog);
    }
}

std::string record(const char* text, std::size_t size) {
    // The text ends at its terminating zero. Data without one, or with bytes
    // after it, is marked in the log so that no expected log can match it.
    const std::size_t length = strnlen(text, size);
    std::string line(text, length);
    if (length + 1 != size) line += " <" + std::to_string(size) + " bytes sent>";
    if (log_file != nullptr) {
        std::fwrite(line.data(), 1, line.size(), log_file);
        std::fputc('\n', log_file);
        std::fflush(log_file);
    }
    if (list_box != nullptr)
        SendMessageA(list_box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    return line;
}

LRESULT CALLBACK host_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_COPYDATA: {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
            const char* text = static_cast<const char*>(data->lpData);
            if (record(text == nullptr ? "" : text, text == nullptr ? 0 : data->cbData) ==
                "PROG_FINISH")
                PostQuitMessage(0);
            return TRUE;
        }
        case WM_TIMER:
            if (wparam == poll_timer) poll_dialog(window);
            if (wparam == act_timer) {
                KillTimer(window, act_timer);
                if (IsWindow(dialog_window)) act(dialog_window);
            }
            if (wparam == lifetime_timer) PostQuitMessage(3);
            return 0;
        case WM_SIZE:
            if (list_box != nullptr)
                MoveWindow(list_box, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(window, message, wparam, lparam);
    }
}

bool parse(int argc, char** argv) {
    if (argc < 2) return false;
    options.log_path = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--script" && i + 1 < argc)
            options.script_path = argv[++i];
        else if (a == "--observe" && i + 1 < argc)
            options.observe_path = argv[++i];
        else if (a == "--lifetime" && i + 1 < argc)
            options.lifetime_seconds = std::atoi(argv[++i]);
        else if (a == "--hang")
            options.hang = true;
        else if (a == "--show")
            options.show = true;
        else
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--keep-alive") == 0) {
        Sleep(static_cast<DWORD>(std::atoi(argv[2])) * 1000);
        return 0;
    }
    if (!parse(argc, argv)) return 2;
    if (!options.script_path.empty()) script = read_script(options.script_path);

    WNDCLASSA cls{};
    cls.lpfnWndProc = host_procedure;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
    cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    cls.lpszClassName = "QxHostWindow";
    if (!RegisterClassA(&cls)) return 2;
    HWND window = CreateWindowExA(0, cls.lpszClassName, host_title, WS_OVERLAPPEDWINDOW, 20, 20,
                                  560, 260, nullptr, nullptr, cls.hInstance, nullptr);
    if (window == nullptr) return 2;
    if (options.show) {
        list_box = CreateWindowExA(0, "LISTBOX", "",
                                   WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 0, 0,
                                   560, 260, window, nullptr, cls.hInstance, nullptr);
        SendMessageA(list_box, WM_SETFONT,
                     reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)), FALSE);
        ShowWindow(window, SW_SHOWNOACTIVATE);
    }

    log_file = std::fopen(options.log_path.c_str(), "wb");
    if (log_file == nullptr) return 2;

    if (options.hang) {
        // The window exists but its messages are never read.
        Sleep(static_cast<DWORD>(options.lifetime_seconds) * 1000);
        return 3;
    }
    SetTimer(window, poll_timer, 100, nullptr);
    SetTimer(window, lifetime_timer, static_cast<UINT>(options.lifetime_seconds) * 1000, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    std::fclose(log_file);
    return static_cast<int>(msg.wParam);
}
