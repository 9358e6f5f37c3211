// The module DATA: the whole state of one run (counts, per-point and per-atom
// arrays, bcp, bond names, flags, the line buffer) and the distance DIST.
// Arrays are stored 0-based and read through 1-based accessors that follow
// the index order of the names (EIGVEC(k,c,n): eigenvector k, component c).
// reset() returns everything to the program-start state for in-process runs.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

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

using Line = std::array<char, 255>;  // fixed-length text line, blank-padded
using Name = std::array<char, 10>;   // fixed-length atom name, blank-padded

struct Data {
    // Counts and flags
    int NATOM = 0;
    int NPOINT = 0;
    int NPROF = 0;
    int ISTART[2] = {0, 0};
    int UNITLN = 0;
    int AUNITS = 1;
    int REVERSE = 0;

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
    Line LINE{};
    double BCP[3] = {0, 0, 0};
    Name BNAME[2]{};
    double REFVEC[3] = {0, 0, 0};
    double PTAXIS[3] = {0, 0, 0};
    double XPT[3] = {0, 0, 0};
    double VALS[6] = {0, 0, 0, 0, 0, 0};
    Name ANAME{};

    // Point-pass variables of the main program, kept here so that one reset
    // starts a whole run afresh.
    int NERR = 0;
    int NSTART = 0;
    float SGN = -3.0f;
    double HESS[3][3] = {};  // HESS[r-1][c-1]: row r of the report's Hessian block

    std::size_t point_capacity = 0;  // size of the per-point arrays
    std::size_t atom_capacity = 0;

    Data();
    void reset() { *this = Data(); }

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
};

extern Data DATA;

void* allocate_array_block(std::size_t count, std::size_t size);

template <typename T>
T* ArrayAllocator<T>::allocate(std::size_t n) {
    return static_cast<T*>(allocate_array_block(n, sizeof(T)));
}

// Euclidean distance of two points, squares summed z, y, x.
double DIST(const double* a, const double* b);

// Fixed-length text helpers.
void set_text(Line& line, std::string_view text);  // pad with blanks or cut at 255
void set_name(Name& name, std::string_view text);  // pad with blanks or cut at 10
std::string_view view(const Line& line);
std::string_view view(const Name& name);
std::string_view trim_right(std::string_view text);  // drops trailing blanks
Name blank_name();
