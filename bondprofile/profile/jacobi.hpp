// JACOBI: eigenvalues (ascending) and unit eigenvectors of a real symmetric
// matrix by cyclic Jacobi rotations. Only the diagonal and the strict upper
// triangle are read; the lower triangle is never touched. No allocation:
// two work arrays of 100 entries limit the order to n <= 100.
// Storage is row-major with row dimension np: element (r,c), 1-based, is
// a[(r-1)*np + (c-1)]; the same for the eigenvector matrix v, whose column j
// is the eigenvector of eigenvalue j.
// bondpath has its own 3x3 solver (symmetric_eigen, bondpath/critical_point.hpp) on
// purpose: the profile's eigenvalues and vectors, and so every profile file, depend on
// this JACOBI's exact sequence of rotations bit for bit.
#pragma once

namespace bondprofile {

// On failure to converge within 50 sweeps the run ends through EXIT with
// "Failed to find eigenvectors".
void JACOBI(double* a, int n, int np, double* d, double* v);

// The same, returning false instead of ending the run (for tests and tools).
bool jacobi_converges(double* a, int n, int np, double* d, double* v);

}  // namespace bondprofile
