// LineSource: chunked reads with memchr for the line ends, so six passes
// over a large report cost little more than reading it six times. The
// report is never held in memory; only one chunk is.
#include "input/line_source.hpp"

#include <algorithm>
#include <cstring>

#include "host/out_file.hpp"

namespace {
constexpr std::size_t chunk_size = 1 << 20;
}

LineSource::LineSource(std::FILE* file) : file_(file), buffer_(chunk_size) {
    remember_open_file(&file_);
}

LineSource::LineSource(std::string text) : memory_(std::move(text)) {
    data_ = memory_.data();
    end_ = memory_.size();
}

LineSource::~LineSource() { close(); }

void LineSource::close() {
    if (file_ != nullptr) {
        forget_open_file(&file_);
        std::fclose(file_);
        file_ = nullptr;
    }
    exhausted_ = true;
    pos_ = end_ = 0;
}

bool LineSource::refill() {
    if (file_ == nullptr || exhausted_) return false;
    const std::size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    if (got == 0) {
        exhausted_ = true;  // end of file or a read error: both end the pass
        return false;
    }
    data_ = buffer_.data();
    pos_ = 0;
    end_ = got;
    return true;
}

bool LineSource::next(Line& line) {
    std::size_t length = 0;  // characters of this line seen so far
    char last = '\0';        // the last of them, for the CR test
    for (;;) {
        if (pos_ >= end_ && !refill()) {
            if (length == 0) return false;
            break;  // a last line without a line end still counts
        }
        const char* start = data_ + pos_;
        const std::size_t available = end_ - pos_;
        const char* newline = static_cast<const char*>(std::memchr(start, '\n', available));
        const std::size_t piece = newline ? static_cast<std::size_t>(newline - start) : available;
        if (length < line.size()) {
            const std::size_t take = std::min(piece, line.size() - length);
            std::memcpy(line.data() + length, start, take);
        }
        if (piece > 0) last = start[piece - 1];
        length += piece;
        pos_ += piece;
        if (newline) {
            ++pos_;
            break;
        }
    }
    if (length > 0 && last == '\r') --length;
    if (length < line.size()) std::memset(line.data() + length, ' ', line.size() - length);
    return true;
}

void LineSource::rewind() {
    if (file_ != nullptr) {
        std::clearerr(file_);
        exhausted_ = std::fseek(file_, 0, SEEK_SET) != 0;
        pos_ = end_ = 0;
    } else if (!memory_.empty() || data_ != nullptr) {
        data_ = memory_.data();
        pos_ = 0;
        end_ = memory_.size();
    }
}

bool is_blank(const Line& line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' '; });
}

bool contains(const Line& line, std::string_view phrase) {
    return view(line).find(phrase) != std::string_view::npos;
}
