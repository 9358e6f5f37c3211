// The NWChem example wavefunctions of examples/wavefunctions/ and the electron counts and
// dipole moments that NWChem printed for them (reference.txt beside them); densities that
// other programs wrote at points of their own; bondpath's written files read back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bondpath/cli/program.hpp"
#include "wavefunction/density/density.hpp"
#include "wavefunction/formats/read.hpp"

namespace testdata {

inline std::string example_path(const std::string& file) {
    return std::string(WAVEFUNCTIONS_DIR) + "/" + file;
}

// The files of other programs, read from ../shared/other-programs beside the repository.
inline std::string other_program_file(const std::string& file) {
    return std::string(OTHER_PROGRAMS_DIR) + "/" + file;
}

inline std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text of a file that bondpath wrote, with the Windows program's CR LF line ends as LF.
inline std::string written_text(const std::string& path) {
    std::string text = file_text(path);
    std::erase(text, '\r');
    return text;
}

inline wfn::Wavefunction example(const std::string& file) {
    return wfn::read_wavefunction_file(example_path(file));
}

// A density that another program wrote at points of its own: "x y z rho" lines.
struct RhoPoint {
    wfn::Vec3 x;
    double rho;
};

inline std::vector<RhoPoint> density_points(const std::string& path) {
    std::vector<RhoPoint> out;
    std::istringstream in(file_text(path));
    RhoPoint p;
    while (in >> p.x[0] >> p.x[1] >> p.x[2] >> p.rho) out.push_back(p);
    return out;
}

// The model's density at those points, to `relative` of each.
inline void expect_density(const wfn::Wavefunction& w, const std::vector<RhoPoint>& reference,
                           double relative) {
    ASSERT_FALSE(reference.empty());
    const wfn::OrbitalDensity field(w);
    for (const RhoPoint& p : reference)
        EXPECT_NEAR(field.evaluate(p.x).rho, p.rho, relative * p.rho)
            << "at " << p.x[0] << " " << p.x[1] << " " << p.x[2];
}

struct Reference {
    double electrons;
    wfn::Vec3 dipole;  // e*bohr, pointing from negative to positive charge
};

// reference.txt: name, energy, electrons, dipole x y z, |dipole|; '#' starts a comment line.
inline std::map<std::string, Reference> references() {
    std::map<std::string, Reference> out;
    std::istringstream in(file_text(example_path("reference.txt")));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name;
        double energy, electrons, x, y, z;
        if (fields >> name >> energy >> electrons >> x >> y >> z)
            out[name] = {electrons, {x, y, z}};
    }
    return out;
}

// One broken variant of a good file: `from` replaced by `to`, or (with `from` empty) the file
// cut right after the first `to`; the reader must fail with `message`, the whole of it.
struct BrokenFile {
    const char* what;
    std::string from, to;
    std::string message;
};

using Reader = std::function<wfn::Wavefunction(std::string_view, const std::string&)>;

inline void expect_failures(const std::string& good, const std::vector<BrokenFile>& cases,
                            const Reader& read, const std::string& name) {
    for (const BrokenFile& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = good;
        if (c.from.empty()) {
            ASSERT_NE(text.find(c.to), std::string::npos);
            text = text.substr(0, text.find(c.to) + c.to.size());
        } else {
            const std::size_t at = text.find(c.from);
            ASSERT_NE(at, std::string::npos);
            text.replace(at, c.from.size(), c.to);
        }
        try {
            read(text, name);
            ADD_FAILURE() << "no error";
        } catch (const wfn::FormatError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// The text files bondpath writes, read back: lines without their ends (LF or CR LF, as the
// Windows program writes them), the comma-separated fields of a line, a field as a number.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

inline std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, ',');) out.push_back(f);
    return out;
}

inline double number(const std::string& text) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    EXPECT_TRUE(!text.empty() && *end == '\0') << "not a number: '" << text << "'";
    return v;
}

// Where `name` stands among a header's fields.
inline std::size_t column_of(const std::vector<std::string>& header, const std::string& name) {
    const auto it = std::find(header.begin(), header.end(), name);
    EXPECT_NE(it, header.end()) << name;
    return static_cast<std::size_t>(it - header.begin());
}

// What one call of the bondpath program did.
struct Outcome {
    int status;
    std::string out, err;
};

inline Outcome run_bondpath(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = bondpath::run_bondpath(args, out, err);
    return {status, out.str(), err.str()};
}

}  // namespace testdata
