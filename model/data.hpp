// The module DATA: the model of one run (counts, per-point and per-atom
// arrays, bcp, bond names, flags and the reference vector) and the distance
// DIST. It sits below every step and knows none of them: one Data is made by
// the entry point and handed by reference to every step; scratch of a single
// pass lives in that pass, not here.
// Arrays are stored 0-based and read through 1-based accessors that follow
// the index order of the names (EIGVEC(k,c,n): eigenvector k, component c).
#pragma once

#include <cstddef>
#include <vector>

#include "text/text.hpp"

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

struct Data {
    // Counts and flags
    int NATOM = 0;
    int NPOINT = 0;
    int NPROF = 0;
    int ISTART[2] = {0, 0};
    Unitln UNITLN = UNITLN_ABSENT;
    Aunits AUNITS = AUNITS_ATOMIC;
    Reverse REVERSE = REVERSE_OFF;

    // Per-point arrays (allocated after the counting pass)
    Array<double> PTXYZ;   // 3 x points
    Array<float> PTDIST;   // points
    Array<double> RHO;     // points
    Array<double> EIGVAL;  // 3 x points
    Array<double> EIGVEC;  // 3 x 3 x points
    Array<double> LAPL;    // points
    Array<double> ELLIP;   // points
    Array<double> PHI;     // points
    Array<int> PTORDER;    // points

    // Per-atom arrays
    Array<Name> ATNAME;
    Array<double> ATXYZ;  // 3 x atoms

    // Fixed-size values
    double BCP[3] = {0, 0, 0};
    Name BNAME[2] = {blank_name(), blank_name()};
    double REFVEC[3] = {0, 0, 0};

    std::size_t point_capacity = 0;  // size of the per-point arrays
    std::size_t atom_capacity = 0;

    // Creates the eleven arrays, all zero and ATNAME blank. Returns false when
    // the sizes overflow or memory cannot be had; nothing is kept then.
    bool allocate(std::size_t points, std::size_t atoms);

    double& ptxyz(int c, int n) { return PTXYZ[(n - 1) * 3u + (c - 1)]; }
    double& eigval(int k, int n) { return EIGVAL[(n - 1) * 3u + (k - 1)]; }
    double& eigvec(int k, int c, int n) { return EIGVEC[(n - 1) * 9u + (c - 1) * 3u + (k - 1)]; }
    double& atxyz(int c, int a) { return ATXYZ[(a - 1) * 3u + (c - 1)]; }
    float& ptdist(int n) { return PTDIST[n - 1u]; }
    double& rho(int n) { return RHO[n - 1u]; }
    double& lapl(int n) { return LAPL[n - 1u]; }
    double& ellip(int n) { return ELLIP[n - 1u]; }
    double& phi(int n) { return PHI[n - 1u]; }
    int& ptorder(int n) { return PTORDER[n - 1u]; }
    Name& atname(int a) { return ATNAME[a - 1u]; }

    double ptxyz(int c, int n) const { return PTXYZ[(n - 1) * 3u + (c - 1)]; }
    double eigval(int k, int n) const { return EIGVAL[(n - 1) * 3u + (k - 1)]; }
    double eigvec(int k, int c, int n) const {
        return EIGVEC[(n - 1) * 9u + (c - 1) * 3u + (k - 1)];
    }
    double atxyz(int c, int a) const { return ATXYZ[(a - 1) * 3u + (c - 1)]; }
    float ptdist(int n) const { return PTDIST[n - 1u]; }
    double rho(int n) const { return RHO[n - 1u]; }
    double lapl(int n) const { return LAPL[n - 1u]; }
    double ellip(int n) const { return ELLIP[n - 1u]; }
    double phi(int n) const { return PHI[n - 1u]; }
    int ptorder(int n) const { return PTORDER[n - 1u]; }
    const Name& atname(int a) const { return ATNAME[a - 1u]; }
};

void* allocate_array_block(std::size_t count, std::size_t size);

template <typename T>
T* ArrayAllocator<T>::allocate(std::size_t n) {
    return static_cast<T*>(allocate_array_block(n, sizeof(T)));
}

// Euclidean distance of two points, squares summed z, y, x.
double DIST(const double* a, const double* b);
