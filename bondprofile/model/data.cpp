// DATA's allocation and DIST.
// Allocation sizes are checked for overflow before anything is requested, and
// a failed request leaves no partial arrays behind.
#include "model/data.hpp"

#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

#include "platform/platform.hpp"

namespace bondprofile {

bool Data::allocate(std::size_t points, std::size_t atoms) {
    // The largest element count asked for is 9 per point; every byte count
    // must stay representable, or the request is refused outright.
    constexpr std::size_t limit = std::numeric_limits<std::size_t>::max() / 16;
    if (points > limit / 9 || atoms > limit / 3) return false;
    if (points > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        atoms > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return false;
    try {
        Array<double> atxyz(3 * atoms), eigvec(9 * points), rho(points), lapl(points),
            ellip(points), eigval(3 * points);
        Array<Name> atname(atoms, blank_name());
        Array<double> ptxyz(3 * points), pthess(6 * points);
        Array<float> ptdist(points);
        Array<int> ptorder(points);
        Array<double> phi(points);
        ATXYZ = std::move(atxyz);
        EIGVEC = std::move(eigvec);
        RHO = std::move(rho);
        LAPL = std::move(lapl);
        ELLIP = std::move(ellip);
        EIGVAL = std::move(eigval);
        ATNAME = std::move(atname);
        PTXYZ = std::move(ptxyz);
        PTHESS = std::move(pthess);
        PTDIST = std::move(ptdist);
        PTORDER = std::move(ptorder);
        PHI = std::move(phi);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

void* allocate_array_block(std::size_t count, std::size_t size) {
    if (count > std::numeric_limits<std::size_t>::max() / size) throw std::bad_array_new_length();
    void* block = ::operator new(count* size);
    platform::advise_large_block(block, count * size);
    return block;
}

double DIST(const double* a, const double* b) {
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt((dz * dz + dy * dy) + dx * dx);
}

}  // namespace bondprofile
