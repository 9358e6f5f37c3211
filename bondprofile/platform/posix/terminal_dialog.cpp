// The terminal dialog. Input lines are read whole (the rest of an over-long
// line is skipped, a CR before the LF dropped); nothing is written back into
// the program's fields unless the dialog is accepted.
#include "platform/posix/terminal_dialog.hpp"

#include <cstring>
#include <string>
#include <vector>

#include "text/text.hpp"

namespace platform {

namespace {

// One line of input, cut at limit characters; false at end of input before
// any character of a line.
bool read_answer(std::FILE* in, std::size_t limit, std::string& answer) {
    answer.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(in)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (answer.size() < limit + 1) answer.push_back(static_cast<char>(c));
    }
    if (!any) return false;
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    if (answer.size() > limit) answer.resize(limit);
    return true;
}

// Characters an answer may have: an edit field's length; a check box's line is cut at 255.
std::size_t answer_limit(const DialogItem& item) {
    return item.kind == DialogItem::Kind::edit ? static_cast<std::size_t>(item.buffer_length) : 255;
}

}  // namespace

bool is_yes(const char* answer) {
    std::string s(text::trim_any(answer, " \t\r"));
    text::make_lower(s);
    return s == "y" || s == "yes" || s == "1" || s == "true";
}

namespace {

// The accepted answers into the program's fields, one per edit field and check box in
// their order on the dialog; fields after the last answer keep what they hold.
void write_back(const DialogModel& dialog, const std::vector<std::string>& answers) {
    std::size_t k = 0;
    for (const DialogItem& item : dialog.items) {
        if (k == answers.size()) break;
        if (item.kind == DialogItem::Kind::edit) {
            const std::string& text = answers[k++];
            std::memset(item.buffer, ' ', static_cast<std::size_t>(item.buffer_length));
            std::memcpy(item.buffer, text.data(), text.size());
        } else if (item.kind == DialogItem::Kind::check_box) {
            *item.state = is_yes(answers[k++].c_str()) ? 1 : 0;
        }
    }
}

// One answer per edit field and check box, each read after its question when there is a
// person to ask (out not null); 2 at the end of input, else 1 with the answers written back.
int read_answers(const DialogModel& dialog, std::FILE* in, std::FILE* out) {
    std::vector<std::string> answers;
    for (const DialogItem& item : dialog.items) {
        if (item.kind == DialogItem::Kind::text) continue;
        if (out != nullptr) {
            if (item.kind == DialogItem::Kind::edit) {
                // The label in front of the field is the question.
                std::string label;
                for (const DialogItem& other : dialog.items)
                    if (other.row == item.row && other.kind == DialogItem::Kind::text &&
                        !other.in_frame)
                        label = other.text;
                std::fprintf(out, "%s ", label.empty() ? "Answer :" : label.c_str());
            } else {
                std::fprintf(out, "%s? [y/N] ", item.text.c_str());
            }
            std::fflush(out);
        }
        std::string answer;
        if (!read_answer(in, answer_limit(item), answer)) {
            if (out != nullptr) std::fputc('\n', out);
            return 2;
        }
        answers.push_back(answer);
        // A person whose answer is rejected is not asked the rest.
        if (out != nullptr && item.kind == DialogItem::Kind::edit && dialog.accepts &&
            !dialog.accepts(answer))
            break;
    }
    write_back(dialog, answers);
    return 1;
}

}  // namespace

int answer_terminal_dialog(const DialogModel& dialog, std::FILE* in) {
    return read_answers(dialog, in, nullptr);
}

int ask_terminal_dialog(const DialogModel& dialog, std::FILE* in, std::FILE* out, bool colour,
                        int width) {
    if (!dialog.notice.empty()) {
        // Asked again: what was wrong, then the atoms and the questions.
        std::fprintf(out, "\n%s\n", dialog.notice.c_str());
    } else {
        std::fprintf(out, "%s\n\n", dialog.title.c_str());
        for (const DialogItem& item : dialog.items) {
            if (item.kind != DialogItem::Kind::text || !item.in_frame) continue;
            const bool blue = colour && !item.colour.is_default;
            std::fprintf(out, "%s%s%s\n", blue ? "\033[34m" : "", item.text.c_str(),
                         blue ? "\033[0m" : "");
        }
    }
    if (!dialog.atom_names.empty()) {
        std::string line = "Atoms:";
        std::fputc('\n', out);
        for (const std::string& name : dialog.atom_names) {
            if (line.size() + 1 + name.size() > static_cast<std::size_t>(width) &&
                line != "      ") {
                std::fprintf(out, "%s\n", line.c_str());
                line = "      ";
            }
            line += " " + name;
        }
        std::fprintf(out, "%s\n", line.c_str());
    }
    std::fputc('\n', out);
    return read_answers(dialog, in, out);
}

}  // namespace platform
