// The Molden writers this reader knows: how each is recognised from the text of its file, and
// the basis conventions each is known to write. The reader takes the first convention of the
// list under which the occupied orbitals come out orthonormal; the list is fixed and short,
// so the search is bounded. Nothing here reads the basis or the orbitals.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace wfn::molden {

// How the components x^a y^b z^c exp(-a r^2) of a Cartesian shell are scaled.
enum class CartesianScale {
    own,      // every component normalised on its own (Molden's definition)
    axial,    // every component carries the norm factor of x^l: xy comes out 1/sqrt(3) short
    mixed,    // every component carries the norm factor of xy, xyz, xxyz, xxyyz: xx sqrt(3) long
    uniform,  // every component normalised on its own, times sqrt((2l-1)!!)
};

struct Convention {
    // Contraction coefficients that multiply primitives with their norm already included
    // (c N(a) x^l exp(-a r^2) written as c'), instead of normalised primitives.
    bool primitive_norms_in_coefficients = false;
    CartesianScale cartesian = CartesianScale::own;
    // ORCA's real solid harmonics: m = +-3 and +-4 with the opposite sign (f, g and h shells).
    bool orca_signs = false;
};

// A short readable text: "normalised primitives, Cartesian components each normalised"; the
// Cartesian part only `with_cartesian` (a file with Cartesian d, f, g or h shells).
std::string describe(const Convention& c, bool with_cartesian);

struct Writer {
    std::string name;  // "ORCA", "Psi4", ...; empty when the file does not say
    std::string mark;  // what in the file told: "title 'orca_2mkl'", "[Molpro variables]"
    // The conventions to try, in order: this writer's own first, then the other known ones.
    std::vector<Convention> conventions;
};

// Recognises the writer from the file's text (its first lines, a [Program] or [Title]
// section, sections only one writer writes, the layout of numbers).
Writer recognise_writer(std::string_view text);

// Factor of component `powers` (degree l) of a Cartesian shell relative to the component
// normalised on its own.
double cartesian_scale(CartesianScale scale, const std::array<int, 3>& powers);

// Sign of the real solid harmonic of order m in a shell of degree l.
double spherical_sign(const Convention& c, int m);

}  // namespace wfn::molden
