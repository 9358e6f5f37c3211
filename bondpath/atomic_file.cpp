// The one atomic writer of bondpath's files (the report, and the tables and reports of --all).
#include "atomic_file.hpp"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

namespace bondpath {

namespace fs = std::filesystem;

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void write_atomically(const fs::path& path, const std::function<void(const ReportSink&)>& fill) {
    const fs::path part = path.string() + ".part";
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(part.string().c_str(), "wb"));
    if (!file) throw std::runtime_error("cannot create " + part.string());
    bool write_failed = false;
    try {
        fill([&](std::string_view chunk) {
            if (!write_failed &&
                std::fwrite(chunk.data(), 1, chunk.size(), file.get()) != chunk.size())
                write_failed = true;
        });
    } catch (...) {
        file.reset();
        std::error_code ignored;
        fs::remove(part, ignored);
        throw;
    }
    const bool close_failed = std::fclose(file.release()) != 0;
    std::error_code ec;
    if (write_failed || close_failed) {
        fs::remove(part, ec);
        throw std::runtime_error("cannot write " + path.string());
    }
    fs::rename(part, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(part, ignored);
        throw std::runtime_error("cannot replace " + path.string() + ": " + ec.message());
    }
}

}  // namespace bondpath
