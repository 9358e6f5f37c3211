// A text file's contents composed in memory, line by line, with the line ends of the platform's
// own files: what the writers of the tables hand to write_atomically.
#pragma once

#include <cstdio>
#include <string>

namespace bondpath {

class TextLines {
  public:
    explicit TextLines(bool crlf) : end_(crlf ? "\r\n" : "\n") {}
    TextLines& line(const std::string& s) {
        text_ += s;
        text_ += end_;
        return *this;
    }
    // printf-style line.
    template <typename... Args>
    TextLines& f(const char* format, Args... args) {
        char buf[1024];
        std::snprintf(buf, sizeof buf, format, args...);
        return line(buf);
    }
    const std::string& str() const { return text_; }

  private:
    std::string end_;
    std::string text_;
};

}  // namespace bondpath
