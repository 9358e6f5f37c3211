// The progress line of --all.
#include "bondpath/cli/progress.hpp"

#include <cmath>

namespace bondpath {

TerminalProgress::TerminalProgress(std::ostream* terminal, int columns)
    : terminal_(columns > 1 ? terminal : nullptr),
      columns_(columns > 1 ? static_cast<std::size_t>(columns - 1) : 0) {}

std::string time_left_text(double seconds) {
    if (seconds < 90.0) return std::to_string(static_cast<long>(std::ceil(seconds))) + " s";
    return std::to_string(static_cast<long>(std::ceil(seconds / 60.0))) + " min";
}

void TerminalProgress::begin(const std::string& what, std::size_t total, bool time_left) {
    if (terminal_ == nullptr) return;
    std::lock_guard<std::mutex> lock(mutex_);
    what_ = what;
    total_ = total;
    time_left_ = time_left;
    done_ = 0;
    started_ = std::chrono::steady_clock::now();
    draw(0, true);
}

void TerminalProgress::advance() {
    if (terminal_ == nullptr) return;
    const std::size_t done = ++done_;
    // A step that finds the line being drawn leaves it: the next one shows its count.
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock() && done < total_) return;
    if (!lock.owns_lock()) lock.lock();
    draw(done, done >= total_);
}

void TerminalProgress::draw(std::size_t done, bool force) {
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - drawn_ < std::chrono::milliseconds(100)) return;
    drawn_ = now;
    std::string line =
        "bondpath: " + what_ + " " + std::to_string(done) + "/" + std::to_string(total_);
    const double elapsed = std::chrono::duration<double>(now - started_).count();
    if (time_left_ && done > 0 && done < total_ && elapsed > 0.5)
        line += ", " +
                time_left_text(elapsed / static_cast<double>(done) *
                               static_cast<double>(total_ - done)) +
                " left";
    if (line.size() > columns_) line.resize(columns_);
    const std::size_t width = line.size();
    if (width < shown_) line.append(shown_ - width, ' ');
    *terminal_ << '\r' << line << std::flush;
    shown_ = width;
}

void TerminalProgress::clear() {
    if (terminal_ == nullptr || shown_ == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    *terminal_ << '\r' << std::string(shown_, ' ') << '\r' << std::flush;
    shown_ = 0;
}

}  // namespace bondpath
