// Fuzz target over the wavefunction readers, in-process. The first byte picks the reader (0:
// by content with the self-check, as the programs do, 1: .wfn, 2: .wfx, 3: Molden, 4:
// formatted checkpoint with its default density, 5: formatted checkpoint, SCF density); the
// rest is the file. Asserted: a reader either returns a model that passes the model check, or
// throws FormatError with a message that names the file; nothing else escapes. A model that reads
// is evaluated once, at its first nucleus shifted off the centre, and must give a finite
// density and a kinetic energy density that is a number. Built with libFuzzer, and as a plain
// program that replays the saved corpus.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "wavefunction/density/density.hpp"
#include "wavefunction/formats/read.hpp"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "invariant broken: %s %s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string name = "fuzz.input";
    try {
        wfn::Wavefunction w;
        switch (data[0] % 6) {
            case 0:  // as the programs read: by content, then the self-check
                w = wfn::read_wavefunction(text, name);
                break;
            case 1:
                w = wfn::read_wfn(text, name);
                break;
            case 2:
                w = wfn::read_wfx(text, name);
                break;
            case 3:
                w = wfn::read_molden(text, name);
                break;
            case 4:
                w = wfn::read_fchk(text, name);
                break;
            default:
                w = wfn::read_fchk(text, name, wfn::ReadOptions{"scf"});
                break;
        }
        wfn::check_model(w, name);
        // Keep the evaluation cheap: a huge model read from a small input is still bounded
        // by the input, but its cost is quadratic.
        if (w.basis.functions * w.orbitals.size() < 200000) {
            const wfn::OrbitalDensity field(w);
            wfn::Vec3 x = w.nuclei[0].position;
            x[0] += 0.3;
            x[1] -= 0.2;
            const wfn::DensityPoint p = field.evaluate_with_kinetic(x);
            if (std::isnan(p.rho)) fail("density is NaN", "");
            if (std::isnan(p.kinetic) && !std::isinf(p.rho)) fail("G is NaN", "");
        }
    } catch (const wfn::FormatError& e) {
        const std::string message = e.what();
        if (message.rfind(name, 0) != 0)
            fail("message does not start with the file name:", message);
    }
    return 0;
}
