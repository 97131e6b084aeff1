// Eigenvalues and eigenvectors of a dense complex Hermitian matrix: Householder reduction to a
// complex tridiagonal matrix, a diagonal phase change that makes it real, then QL with implicit
// shifts, the rotations accumulated.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace vop {

struct HermitianEigensystem {
    // The eigenvalues in the order the QL iteration leaves them (not sorted).
    std::vector<double> values;
    // n x n row-major: the unitary of the reduction, phase change included.
    std::vector<std::complex<double>> q;
    // n x n row-major: row k holds eigenvector k in the columns of q, so component i of
    // eigenvector k is the sum over j of q[i * n + j] * z[k * n + j].
    std::vector<double> z;
    std::size_t n = 0;
};

// `a` holds n * n entries, row-major; both triangles are read and the matrix is taken to be
// Hermitian without a check. A QL step that has not converged after 64 iterations leaves its
// value as it stands.
HermitianEigensystem hermitian_eigensystem(std::vector<std::complex<double>> a, std::size_t n);

}  // namespace vop
