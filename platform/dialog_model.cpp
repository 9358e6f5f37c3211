// Records the VEK... calls into the current DialogModel and, on
// VEKCLOSEDIALOGBOXW, asks the linked platform to show it. Layout numbers
// other than the edit width are kept only in the call log.
#include "platform/dialog_model.hpp"

#include <string>

#include "platform/platform.hpp"

namespace platform {

namespace {
DialogModel the_dialog;

std::string text_of(const char* text, int length) {
    return length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
}

DialogItem& add_item(DialogItem::Kind kind) {
    DialogModel& d = the_dialog;
    DialogItem item;
    item.kind = kind;
    item.row = d.row;
    item.in_frame = d.frame_open;
    item.colour = d.colour;
    d.items.push_back(item);
    return d.items.back();
}
}  // namespace

DialogModel& current_dialog() { return the_dialog; }

bool DialogModel::has_property(const std::string& name) const {
    std::size_t start = 0;
    while (start <= properties.size()) {
        std::size_t end = properties.find(',', start);
        if (end == std::string::npos) end = properties.size();
        if (properties.compare(start, end - start, name) == 0) return true;
        start = end + 1;
    }
    return false;
}

int DialogModel::row_count() const {
    int rows = 0;
    for (const DialogItem& item : items)
        if (item.row + 1 > rows) rows = item.row + 1;
    return rows;
}

}  // namespace platform

using platform::current_dialog;

void VEKOPENDIALOGBOXW(const char* title, int title_length) {
    platform::DialogModel& d = current_dialog();
    d = platform::DialogModel{};
    d.title = platform::text_of(title, title_length);
    d.calls.push_back("VEKOPENDIALOGBOXW(" + d.title + ")");
}

void VEKOPENBOXW(const char* style, int style_length, const char* caption, int caption_length) {
    platform::DialogModel& d = current_dialog();
    d.frame_style = platform::text_of(style, style_length);
    d.frame_open = true;
    d.frame_first_row = d.row;
    d.calls.push_back("VEKOPENBOXW(" + d.frame_style + "|" +
                      platform::text_of(caption, caption_length) + ")");
}

void VEKWINDOWPROPERTIESW(const char* properties, int length) {
    platform::DialogModel& d = current_dialog();
    d.properties = platform::text_of(properties, length);
    d.calls.push_back("VEKWINDOWPROPERTIESW(" + d.properties + ")");
}

void VEKTEXTCOLORW(int red, int green, int blue) {
    platform::DialogModel& d = current_dialog();
    d.colour = platform::Colour{red, green, blue, false};
    d.calls.push_back("VEKTEXTCOLORW(" + std::to_string(red) + "," + std::to_string(green) + "," +
                      std::to_string(blue) + ")");
}

void VEKWRITESTRINGW(const char* text, int length, int width, int flags) {
    platform::DialogModel& d = current_dialog();
    platform::DialogItem& item = platform::add_item(platform::DialogItem::Kind::text);
    item.text = platform::text_of(text, length);
    item.width = width;
    d.calls.push_back("VEKWRITESTRINGW(" + item.text + "|" + std::to_string(width) + "," +
                      std::to_string(flags) + ")");
}

void VEKFORMFEEDW() {
    platform::DialogModel& d = current_dialog();
    ++d.row;
    d.calls.push_back("VEKFORMFEEDW");
}

void VEKTEXTCOLORDEFAULTW() {
    platform::DialogModel& d = current_dialog();
    d.colour = platform::Colour{};
    d.calls.push_back("VEKTEXTCOLORDEFAULTW");
}

void VEKCLOSEBOXW() {
    platform::DialogModel& d = current_dialog();
    d.frame_open = false;
    d.frame_last_row = d.row;
    d.calls.push_back("VEKCLOSEBOXW");
}

void VEKEDITSTRINGW(char* buffer, int length, int width) {
    platform::DialogModel& d = current_dialog();
    platform::DialogItem& item = platform::add_item(platform::DialogItem::Kind::edit);
    item.buffer = buffer;
    item.buffer_length = length;
    item.width = width;
    d.calls.push_back("VEKEDITSTRINGW(" + std::to_string(length) + "," + std::to_string(width) +
                      ")");
}

void VEKNEWLINEW() {
    platform::DialogModel& d = current_dialog();
    ++d.row;
    d.calls.push_back("VEKNEWLINEW");
}

void VEKCHECKBOXW(const char* label, int length, int* state) {
    platform::DialogModel& d = current_dialog();
    platform::DialogItem& item = platform::add_item(platform::DialogItem::Kind::check_box);
    item.text = platform::text_of(label, length);
    item.state = state;
    d.calls.push_back("VEKCHECKBOXW(" + item.text + ")");
}

void VEKCLOSEDIALOGBOXW(int mode, int* outcome, int flags) {
    platform::DialogModel& d = current_dialog();
    d.calls.push_back("VEKCLOSEDIALOGBOXW(" + std::to_string(mode) + "," + std::to_string(flags) +
                      ")");
    *outcome = platform::run_dialog(d);
}
