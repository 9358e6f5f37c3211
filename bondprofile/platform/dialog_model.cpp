// Records the VEK... calls into the caller's DialogModel and, on
// VEKCLOSEDIALOGBOXW, asks the linked platform to show it. Layout numbers
// other than the edit width are kept only in the call log.
#include "platform/dialog_model.hpp"

#include <string>

#include "platform/platform.hpp"

namespace platform {

namespace {

std::string text_of(const char* text, int length) {
    return length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
}

DialogItem& add_item(DialogModel& d, DialogItem::Kind kind) {
    DialogItem item;
    item.kind = kind;
    item.row = d.row;
    item.in_frame = d.frame_open;
    item.colour = d.colour;
    d.items.push_back(item);
    return d.items.back();
}
}  // namespace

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

void VEKOPENDIALOGBOXW(DialogModel& d, const char* title, int title_length) {
    d = platform::DialogModel{};
    d.title = platform::text_of(title, title_length);
    d.calls.push_back("VEKOPENDIALOGBOXW(" + d.title + ")");
}

void VEKOPENBOXW(DialogModel& d, const char* style, int style_length, const char* caption,
                 int caption_length) {
    d.frame_style = platform::text_of(style, style_length);
    d.frame_open = true;
    d.frame_first_row = d.row;
    d.calls.push_back("VEKOPENBOXW(" + d.frame_style + "|" +
                      platform::text_of(caption, caption_length) + ")");
}

void VEKWINDOWPROPERTIESW(DialogModel& d, const char* properties, int length) {
    d.properties = platform::text_of(properties, length);
    d.calls.push_back("VEKWINDOWPROPERTIESW(" + d.properties + ")");
}

void VEKTEXTCOLORW(DialogModel& d, int red, int green, int blue) {
    d.colour = platform::Colour{red, green, blue, false};
    d.calls.push_back("VEKTEXTCOLORW(" + std::to_string(red) + "," + std::to_string(green) + "," +
                      std::to_string(blue) + ")");
}

void VEKWRITESTRINGW(DialogModel& d, const char* text, int length, int width, int flags) {
    platform::DialogItem& item = platform::add_item(d, platform::DialogItem::Kind::text);
    item.text = platform::text_of(text, length);
    item.width = width;
    d.calls.push_back("VEKWRITESTRINGW(" + item.text + "|" + std::to_string(width) + "," +
                      std::to_string(flags) + ")");
}

void VEKFORMFEEDW(DialogModel& d) {
    ++d.row;
    d.calls.push_back("VEKFORMFEEDW");
}

void VEKTEXTCOLORDEFAULTW(DialogModel& d) {
    d.colour = platform::Colour{};
    d.calls.push_back("VEKTEXTCOLORDEFAULTW");
}

void VEKCLOSEBOXW(DialogModel& d) {
    d.frame_open = false;
    d.frame_last_row = d.row;
    d.calls.push_back("VEKCLOSEBOXW");
}

void VEKEDITSTRINGW(DialogModel& d, char* buffer, int length, int width) {
    platform::DialogItem& item = platform::add_item(d, platform::DialogItem::Kind::edit);
    item.buffer = buffer;
    item.buffer_length = length;
    item.width = width;
    d.calls.push_back("VEKEDITSTRINGW(" + std::to_string(length) + "," + std::to_string(width) +
                      ")");
}

void VEKNEWLINEW(DialogModel& d) {
    ++d.row;
    d.calls.push_back("VEKNEWLINEW");
}

void VEKCHECKBOXW(DialogModel& d, const char* label, int length, int* state) {
    platform::DialogItem& item = platform::add_item(d, platform::DialogItem::Kind::check_box);
    item.text = platform::text_of(label, length);
    item.state = state;
    d.calls.push_back("VEKCHECKBOXW(" + item.text + ")");
}

void VEKCLOSEDIALOGBOXW(DialogModel& d, int mode, int* outcome, int flags) {
    d.calls.push_back("VEKCLOSEDIALOGBOXW(" + std::to_string(mode) + "," + std::to_string(flags) +
                      ")");
    *outcome = platform::run_dialog(d);
}
