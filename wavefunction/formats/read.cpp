// Format detection and the file-level entry of the readers.
#include "wavefunction/formats/read.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "wavefunction/check/self_check.hpp"
#include "wavefunction/formats/text_cursor.hpp"

namespace wfn {

namespace {

// The result is a view into `name` with its letter case kept, so the caller lowers it before
// comparing.
std::string_view extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.find_last_of("/\\");
    // A dot before the last separator belongs to a directory: "runs.v2/water" gives an empty
    // extension, "runs.v2/water.wfx" gives "wfx".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return name.substr(dot + 1);
}

}  // namespace

// The tests run in order and the first match wins. Content comes before the extension, so Molden
// text in a file named x.wfn is still read as Molden.
Format detect_format(std::string_view text, std::string_view name) {
    // Only the head of the file decides: every format announces itself early. A formatted
    // checkpoint has a free title and a job line, then field lines from the third line on.
    {
        // This test must come first: the title of a checkpoint is free text and could hold a word
        // such as "[atoms]" that the substring tests below would take for another format.
        TextCursor in(text.substr(0, 4096), "");
        in.next();
        in.next();
        if (const auto third = in.next())
            if (fchk_field_line(*third)) return Format::fchk;
    }
    // Lowered once so that tags match in any letter case; the strings searched for here must
    // therefore be lower case themselves.
    const std::string head = lower(text.substr(0, 4096));
    if (contains(head, "<number of nuclei>") || contains(head, "<keywords>") ||
        contains(head, "<title>"))
        return Format::wfx;
    if (contains(head, "[molden format]") || contains(head, "[atoms]") || contains(head, "[gto]"))
        return Format::molden;
    // This reads the original text, not `head`, so the header words on the second line must be in
    // capitals.
    TextCursor in(text.substr(0, 4096), "");
    in.next();
    if (const auto second = in.next())
        if ((contains(*second, "GAUSSIAN") || contains(*second, "GTO")) &&
            contains(*second, "PRIMITIVES") && contains(*second, "NUCLEI"))
            return Format::wfn;
    const std::string ext = lower(extension(name));
    if (ext == "wfn") return Format::wfn;
    if (ext == "wfx") return Format::wfx;
    if (ext == "molden" || ext == "mold" || ext == "molf") return Format::molden;
    if (ext == "fchk" || ext == "fch") return Format::fchk;
    return Format::unknown;
}

Wavefunction read_wavefunction_file(const std::string& path, const ReadOptions& options) {
    // The deleter closes the file on every way out, including the throws below; unique_ptr does
    // not call it when fopen returned null.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) throw FormatError(path + ": cannot open: " + std::strerror(errno));
    std::string text;
    char buf[1 << 16];
    for (;;) {
        const std::size_t got = std::fread(buf, 1, sizeof buf, f.get());
        text.append(buf, got);
        // A short read means end of file or an error, which the ferror test after the loop tells
        // apart. A file of exactly 65536 bytes takes a second read that gets 0.
        if (got < sizeof buf) break;
    }
    if (std::ferror(f.get())) throw FormatError(path + ": cannot read: " + std::strerror(errno));
    return read_wavefunction(text, path, options);
}

Wavefunction read_wavefunction(std::string_view text, const std::string& name,
                               const ReadOptions& options) {
    Wavefunction w;
    const Format format = detect_format(text, name);
    // An unknown format is let through here so that it ends in the message of the switch below,
    // not in one about densities.
    if (!options.density.empty() && format != Format::fchk && format != Format::unknown)
        throw FormatError(name + ": holds one density only; the choice of a density ('" +
                          options.density + "') applies to formatted checkpoint files");
    switch (format) {
        case Format::wfn:
            w = read_wfn(text, name);
            break;
        case Format::wfx:
            w = read_wfx(text, name);
            break;
        case Format::molden:
            w = read_molden(text, name);
            break;
        case Format::fchk:
            w = read_fchk(text, name, options);
            break;
        case Format::unknown:
            throw FormatError(name +
                              ": unknown format, expected an AIM .wfn, a .wfx, a Molden file or a "
                              "formatted checkpoint (.fchk)");
    }
    // Both entry points pass through here, so whichever reader filled `w`, it is checked before
    // the caller gets it.
    self_check(w, name);
    return w;
}

}  // namespace wfn
