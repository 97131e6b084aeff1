/*
 * Contracts two tensors by sorting their legs into free and shared ones, permuting both so that
 * the shared legs are adjacent, and running one matrix product. With m, k and n the sizes of a's
 * free, the shared and b's free legs, the product is m x k times k x n. Large products are cut
 * into runs of rows, one per task, unless the calling thread has been marked serial.
 */
#include "sim/tn/contract.hpp"

#include <algorithm>
#include <stdexcept>

#include "sim/statevector/drivers.hpp"

namespace vop::tn {

namespace {

// Held per thread and never cleared here: once set, it lasts for the life of that thread.
thread_local bool serial_flag = false;

bool holds(std::span<const std::uint32_t> list, std::uint32_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// An empty list gives 1, so tensors with nothing to sum over have k = 1 and the product becomes an
// outer product.
std::uint64_t product(std::span<const std::uint32_t> legs, std::span<const std::uint64_t> dims) {
    std::uint64_t p = 1;
    for (std::uint32_t i : legs) p *= dims[i];
    return p;
}

// A view of the two permuted operands, both row-major: `a` has k columns, `b` has k rows of n. It
// owns nothing, so the arrays must outlive it.
struct Product {
    std::uint64_t k = 0, n = 0;
    const Cd* a = nullptr;
    const Cd* b = nullptr;
};

// Adds rows [first, first + rows) of A' x B' into out; each entry sums in shared order.
void product_rows(const Product& c, Cd* out, std::uint64_t rows, std::uint64_t first) {
    if (c.n == 0 || rows == 0 || c.k == 0) return;
    // Columns go in blocks of 256 and shared positions in blocks of 16, to reuse the same part of
    // b across rows. For a given entry l still rises from 0 to k - 1, so neither the blocks nor
    // the row split changes its rounding.
    for (std::uint64_t c0 = 0; c0 < c.n; c0 += 256) {
        const std::uint64_t c1 = std::min(c.n, c0 + 256);
        for (std::uint64_t l0 = 0; l0 < c.k; l0 += 16) {
            const std::uint64_t l1 = std::min(c.k, l0 + 16);
            for (std::uint64_t r = 0; r < rows; ++r) {
                Cd* row = out + r * c.n;
                for (std::uint64_t l = l0; l < l1; ++l) {
                    const Cd x = c.a[(first + r) * c.k + l];
                    // Skips a whole row of b; a NaN or infinity in that row then does not reach
                    // the output through this term.
                    if (tn_is_zero(x)) continue;
                    const Cd* brow = c.b + l * c.n;
                    const double xr = x.real(), xi = x.imag();
                    for (std::uint64_t col = c0; col < c1; ++col) {
                        const double yr = brow[col].real(), yi = brow[col].imag();
                        row[col] = Cd(row[col].real() + (xr * yr - xi * yi), row[col].imag() + (xr * yi + xi * yr));
                    }
                }
            }
        }
    }
}

}  // namespace

bool serial_contraction() { return serial_flag; }
void set_serial_contraction() { serial_flag = true; }

std::vector<Cd> tn_permute(const Tensor& t, std::span<const std::uint32_t> order, std::span<const std::uint64_t> dims) {
    if (order.size() == t.indices.size() && std::equal(order.begin(), order.end(), t.indices.begin())) return t.data;
    if (order.size() != t.indices.size()) throw std::logic_error("a permutation of the legs");
    const std::size_t r = order.size();
    std::vector<std::uint64_t> strides(r), dim(r), src(r);
    std::uint64_t s = 1;
    // The last leg varies fastest: dimensions 2, 3, 4 give strides 12, 4, 1.
    for (std::size_t i = r; i-- > 0;) {
        strides[i] = s;
        s *= dims[t.indices[i]];
    }
    for (std::size_t i = 0; i < r; ++i) {
        const auto at = std::find(t.indices.begin(), t.indices.end(), order[i]);
        if (at == t.indices.end()) throw std::logic_error("a permutation of the legs");
        src[i] = strides[static_cast<std::size_t>(at - t.indices.begin())];
        dim[i] = dims[order[i]];
    }
    std::vector<Cd> out(t.data.size());
    std::vector<std::uint64_t> counter(r, 0);
    std::uint64_t offset = 0;
    // The counter runs like an odometer over the new order while `offset` follows in the old
    // layout. For those dimensions and order (third, first, second), the steps are 1, 12, 4:
    // offsets go 0, 4, 8, then the last digit wraps, taking 8 back and adding 12.
    for (std::uint64_t k = 0; k < out.size(); ++k) {
        out[k] = t.data[offset];
        for (std::size_t i = r; i-- > 0;) {
            if (++counter[i] < dim[i]) {
                offset += src[i];
                break;
            }
            counter[i] = 0;
            offset -= src[i] * (dim[i] - 1);
        }
    }
    return out;
}

Result<Tensor> tn_contract_pair(const Tensor& a, const Tensor& b, std::span<const std::uint64_t> dims,
                                std::span<const std::uint32_t> open) {
    std::vector<std::uint32_t> shared, a_free, b_free;
    // An index both tensors hold is summed only if it is not in `open`. Shared legs keep a's
    // order, and b is permuted to match it.
    for (std::uint32_t i : a.indices) (holds(b.indices, i) && !holds(open, i) ? shared : a_free).push_back(i);
    for (std::uint32_t i : b.indices)
        if (!holds(shared, i)) b_free.push_back(i);
    const std::uint64_t m = product(a_free, dims), k = product(shared, dims), n = product(b_free, dims);
    std::vector<std::uint32_t> a_order = a_free, b_order = shared;
    a_order.insert(a_order.end(), shared.begin(), shared.end());
    b_order.insert(b_order.end(), b_free.begin(), b_free.end());
    const std::vector<Cd> ap = tn_permute(a, a_order, dims);
    const std::vector<Cd> bp = tn_permute(b, b_order, dims);
    Tensor out;
    out.indices = a_free;
    out.indices.insert(out.indices.end(), b_free.begin(), b_free.end());
    // Must start at zero, since product_rows adds to what is there; with k = 0 the zeros are the
    // result.
    out.data.assign(m * n, Cd(0, 0));
    const Product context{k, n, ap.data(), bp.data()};
    const std::uint64_t workers = serial_flag ? 1 : sv_processor_count();
    // Gives each share at least four rows on average; fewer than eight rows stay on this thread.
    const std::uint64_t shares = std::min<std::uint64_t>(m / 4, workers);
    // Multiplied as doubles so that huge sizes cannot wrap around. 128 x 128 x 256 just reaches
    // the threshold.
    const bool large = m != 0 && k != 0 && n != 0 && static_cast<double>(m) * static_cast<double>(k) * static_cast<double>(n) >= 4194304.0;
    if (shares >= 2 && large) {
        const std::uint64_t chunk = (m + shares - 1) / shares;
        // Rounding the chunk up can leave fewer chunks than shares: 34 rows in 8 shares make
        // chunks of 5, so 7 chunks, the last with 4 rows. Counting again keeps `m - first` from
        // going below zero.
        const std::uint64_t chunks = (m + chunk - 1) / chunk;
        Cd* base = out.data.data();
        // Tasks only read the operands and write separate rows, so they need no lock.
        auto done = sv_scoped_threads(chunks, [&](std::uint64_t c) {
            const std::uint64_t first = c * chunk;
            product_rows(context, base + first * n, std::min(chunk, m - first), first);
        });
        if (!done) return std::move(done).take_error();
    } else if (n != 0) {
        product_rows(context, out.data.data(), m, 0);
    }
    return out;
}

}  // namespace vop::tn
