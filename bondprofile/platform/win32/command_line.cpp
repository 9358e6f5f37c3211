// Builds the program path and command line for a registered command text.
// The program path is always decided here: handing an unquoted text with
// blanks to the loader would make it try "C:\Program.exe" first.
#include "platform/win32/command_line.hpp"

#include <cstddef>

#include "text/text.hpp"

namespace platform {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) { return text::trim_any(text, " \t"); }

bool holds_blank(std::string_view text) {
    for (char c : text)
        if (is_blank(c)) return true;
    return false;
}

// End of the first ".exe" (any case) that closes a word, or npos. A folder
// such as "C:\old.exe.d\" does not end the program path.
std::size_t end_of_exe(std::string_view text) {
    static constexpr std::string_view exe = ".exe";
    for (std::size_t i = 0; i + exe.size() <= text.size(); ++i) {
        bool match = true;
        for (std::size_t k = 0; k < exe.size() && match; ++k)
            match = text::to_lower(text[i + k]) == exe[k];
        const std::size_t end = i + exe.size();
        if (match && (end == text.size() || is_blank(text[end]))) return end;
    }
    return std::string_view::npos;
}

std::string quoted(std::string_view text) {
    std::string result = "\"";
    result += text;
    result += '"';
    return result;
}

struct Split {
    std::string_view program;  // the path, without quotes
    std::string_view rest;     // everything after it, starting at its first character
};

Split split_unquoted(std::string_view text) {
    std::size_t end = end_of_exe(text);
    if (end == std::string_view::npos) {
        end = 0;
        while (end < text.size() && !is_blank(text[end])) ++end;
    }
    return {text.substr(0, end), text.substr(end)};
}

// Replaces each placeholder of the argument; returns false when there was none.
bool substitute(std::string_view rest, std::string_view argument, std::string& out) {
    bool found = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const bool placeholder = rest[i] == '%' && i + 1 < rest.size() &&
                                 (rest[i + 1] == '1' || text::to_lower(rest[i + 1]) == 'l');
        if (placeholder) {
            out += argument;
            found = true;
            ++i;
        } else {
            out += rest[i];
        }
    }
    return found;
}

}  // namespace

Launch combine_command(std::string_view registry_text, std::string_view argument) {
    const std::string_view text = trimmed(registry_text);
    Launch launch;
    if (text.empty()) return launch;

    Split split;
    std::string first_word;
    if (text.front() == '"') {
        const std::size_t close = text.find('"', 1);
        if (close != std::string_view::npos) {
            split = {text.substr(1, close - 1), text.substr(close + 1)};
            first_word = std::string(text.substr(0, close + 1));
        } else {
            split = split_unquoted(trimmed(text.substr(1)));
            first_word = quoted(split.program);
        }
    } else {
        split = split_unquoted(text);
        first_word =
            holds_blank(split.program) ? quoted(split.program) : std::string(split.program);
    }
    if (trimmed(split.program).empty()) return launch;

    launch.application = std::string(split.program);
    launch.command_line = first_word;
    if (!substitute(split.rest, argument, launch.command_line) && !argument.empty()) {
        launch.command_line += ' ';
        launch.command_line += holds_blank(argument) ? quoted(argument) : std::string(argument);
    }
    launch.ok = true;
    return launch;
}

bool needs_search(std::string_view application) {
    return application.find_first_of("\\/:") == std::string_view::npos;
}

}  // namespace platform
