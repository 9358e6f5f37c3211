// The module DATA: the model of one run (counts, per-point and per-atom
// arrays, bcp, bond names, flags and the reference vector) and the distance
// DIST. It sits below every step and knows none of them: one Data is made by
// the entry point and handed by reference to every step; scratch of a single
// pass lives in that pass, not here. Data has two parts, so that a step's
// signature says what it reads and writes: the Report, which the reader fills
// with what the report says, and the Profile, which the profile step derives
// from the Report (and the dialog completes).
// Arrays are stored 0-based and read through 1-based accessors that follow
// the index order of the names (EIGVEC(k,c,n): eigenvector k, component c).
#pragma once

#include <cstddef>
#include <vector>

#include "text/text.hpp"

namespace bondprofile {

using namespace text;

// Allocator of the per-point and per-atom arrays: plain operator new, with
// the platform told that the block is large and about to be filled.
template <typename T>
struct ArrayAllocator {
    using value_type = T;
    ArrayAllocator() = default;
    template <typename U>
    ArrayAllocator(const ArrayAllocator<U>&) {}
    T* allocate(std::size_t n);
    void deallocate(T* p, std::size_t) { ::operator delete(p); }
    friend bool operator==(const ArrayAllocator&, const ArrayAllocator&) { return true; }
};

template <typename T>
using Array = std::vector<T, ArrayAllocator<T>>;

// The three flags, with the values 0 and 1 that they have always had (the
// dialog's check box still fills an int 0 or 1 for REVERSE).
enum Unitln : int {
    UNITLN_ABSENT = 0,  // the report has no "Quantities are in" line
    UNITLN_PRESENT = 1,
};
enum Aunits : int {
    AUNITS_ANGSTROM = 0,  // lengths in Angstrom, densities per Angstrom^3
    AUNITS_ATOMIC = 1,    // lengths in bohr, densities per bohr^3
};
enum Reverse : int {
    REVERSE_OFF = 0,  // the graph runs from the first bond atom
    REVERSE_ON = 1,   // mirrored: it runs from the second
};

// One reading of the point pass that the arrays alone do not replay: a point
// line whose point was later dropped, or a Hessian block that a later one in
// the same slot overwrote (see Report::readings).
struct Reading {
    enum Kind : unsigned char { point, hessian };
    Kind kind = point;
    int slot = 0;           // the point number the reading went to
    double values[6] = {};  // point: x, y, z; hessian: the upper triangle by rows
};

// What the report says: the reader's values (the six passes), in the report's
// own units until the profile step normalises them.
struct Report {
    int NATOM = 0;
    int NPOINT = 0;
    int NPROF = 0;
    int NERR = 0;  // read errors of the point pass
    Unitln UNITLN = UNITLN_ABSENT;
    Aunits AUNITS = AUNITS_ATOMIC;
    double BCP[3] = {0, 0, 0};
    Name BNAME[2] = {blank_name(), blank_name()};

    Array<double> PTXYZ;  // 3 x points
    Array<double> RHO;    // points
    // The Hessian block of each point, its upper triangle only (the rows as
    // read, HESS(1,1:3), HESS(2,2:3), HESS(3,3)): the eigen-solver reads
    // nothing else, and the lower three numbers only had to be readable.
    Array<double> PTHESS;  // 6 x points
    Array<Name> ATNAME;    // atoms
    Array<double> ATXYZ;   // 3 x atoms

    // The point pass gives a dropped point's number to the next point, and a
    // second Hessian block in one point's block overwrites the first; the
    // distance and Hessian steps still see every reading in the order read
    // (a dropped point at the bcp stays a starting point, a Hessian the
    // eigen-solver cannot decompose ends the run even if overwritten). For
    // each slot whose readings were anything but one kept point line and one
    // Hessian block, all of that slot's readings in order, slots ascending;
    // every other slot is PTXYZ(n) and PTHESS(n). Empty for a sound report.
    std::vector<Reading> readings;

    // The sizes the arrays were given (0 before the allocation).
    std::size_t point_capacity() const { return RHO.size(); }
    std::size_t atom_capacity() const { return ATNAME.size(); }

    double& ptxyz(int c, int n) { return PTXYZ[(n - 1) * 3u + (c - 1)]; }
    double& pthess(int k, int n) { return PTHESS[(n - 1) * 6u + (k - 1)]; }
    double& atxyz(int c, int a) { return ATXYZ[(a - 1) * 3u + (c - 1)]; }
    double& rho(int n) { return RHO[n - 1u]; }
    Name& atname(int a) { return ATNAME[a - 1u]; }

    double ptxyz(int c, int n) const { return PTXYZ[(n - 1) * 3u + (c - 1)]; }
    double pthess(int k, int n) const { return PTHESS[(n - 1) * 6u + (k - 1)]; }
    double atxyz(int c, int a) const { return ATXYZ[(a - 1) * 3u + (c - 1)]; }
    double rho(int n) const { return RHO[n - 1u]; }
    const Name& atname(int a) const { return ATNAME[a - 1u]; }
};

// What the profile step derives from the report, and the dialog's answers.
struct Profile {
    int ISTART[2] = {0, 0};
    Reverse REVERSE = REVERSE_OFF;
    double REFVEC[3] = {0, 0, 0};

    Array<float> PTDIST;   // points
    Array<double> EIGVAL;  // 3 x points
    Array<double> EIGVEC;  // 3 x 3 x points
    Array<double> LAPL;    // points
    Array<double> ELLIP;   // points
    Array<double> PHI;     // points
    Array<int> PTORDER;    // points

    double& eigval(int k, int n) { return EIGVAL[(n - 1) * 3u + (k - 1)]; }
    double& eigvec(int k, int c, int n) { return EIGVEC[(n - 1) * 9u + (c - 1) * 3u + (k - 1)]; }
    float& ptdist(int n) { return PTDIST[n - 1u]; }
    double& lapl(int n) { return LAPL[n - 1u]; }
    double& ellip(int n) { return ELLIP[n - 1u]; }
    double& phi(int n) { return PHI[n - 1u]; }
    int& ptorder(int n) { return PTORDER[n - 1u]; }

    double eigval(int k, int n) const { return EIGVAL[(n - 1) * 3u + (k - 1)]; }
    double eigvec(int k, int c, int n) const {
        return EIGVEC[(n - 1) * 9u + (c - 1) * 3u + (k - 1)];
    }
    float ptdist(int n) const { return PTDIST[n - 1u]; }
    double lapl(int n) const { return LAPL[n - 1u]; }
    double ellip(int n) const { return ELLIP[n - 1u]; }
    double phi(int n) const { return PHI[n - 1u]; }
    int ptorder(int n) const { return PTORDER[n - 1u]; }
};

// The whole run: the report's values and the profile, which the later steps
// (units, dialog, writers) read together.
struct Data : Report, Profile {
    // Creates the per-point and per-atom arrays of both parts, all zero and
    // ATNAME blank. Returns false when the sizes overflow or memory cannot be
    // had; nothing is kept then.
    bool allocate(std::size_t points, std::size_t atoms);
};

void* allocate_array_block(std::size_t count, std::size_t size);

template <typename T>
T* ArrayAllocator<T>::allocate(std::size_t n) {
    return static_cast<T*>(allocate_array_block(n, sizeof(T)));
}

// Euclidean distance of two points, squares summed z, y, x.
double DIST(const double* a, const double* b);

}  // namespace bondprofile
