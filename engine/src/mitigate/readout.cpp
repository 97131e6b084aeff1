// Readout inversion: the job's own counts with the symmetric readout flip undone bit by bit,
// a quasi-distribution with a standard error for each entry. No circuit runs.
#include <algorithm>
#include <cmath>

#include "mitigate/arms.hpp"

namespace vop::mitigate {

namespace {

// A key of binary digits, most significant first, one leading plus allowed, at most 64 bits of
// value.
std::optional<std::uint64_t> binary_key(const std::string& key) {
    // An empty key and a lone plus both end here, having no digits.
    std::size_t at = key.size() > 0 && key[0] == '+' ? 1 : 0;
    if (at == key.size()) return std::nullopt;
    std::uint64_t value = 0;
    for (; at < key.size(); ++at) {
        if (key[at] != '0' && key[at] != '1') return std::nullopt;
        // The next shift would push out a set top bit. Leading zeros do not count towards the 64.
        if (value >> 63) return std::nullopt;
        value = (value << 1) | static_cast<std::uint64_t>(key[at] - '0');
    }
    return value;
}

// A count that is not a whole number is taken as 0.
std::uint64_t count_of(const Json& value) { return run::whole_number(value).value_or(0); }

std::string bits_of(std::uint64_t index, std::uint32_t k) {
    std::string out(k, '0');
    // Bit 0 is written last: index 1 with k = 3 gives 001.
    for (std::uint32_t b = 0; b < k; ++b) {
        if ((index >> b) & 1) out[k - 1 - b] = '1';
    }
    return out;
}

}  // namespace

// Here p is the chance that a bit reads wrong, the same for both values and every bit. On failure
// the mitigation object is left untouched.
Status invert_readout(const Json& counts, std::uint32_t k, double p, Json& mitigation) {
    // At one half the factor s below would divide by zero. The negated test also refuses a NaN.
    if (!(p < 0.5)) return fail(run::mitigate_message("a readout flip of one half or more cannot be inverted"));
    std::uint64_t total = 0;
    for (const Json& value : counts) {
        const std::uint64_t c = count_of(value);
        // The sum stops at the largest 64-bit value and does not wrap round.
        total = c > ~std::uint64_t{0} - total ? ~std::uint64_t{0} : total + c;
    }
    // With no counts at all, dividing by 1 leaves a table of zeros.
    const double shots = static_cast<double>(total == 0 ? 1 : total);
    const std::uint64_t size = std::uint64_t{1} << k;
    std::vector<double> table(size, 0.0);
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        const std::optional<std::uint64_t> index = binary_key(it.key());
        // The job's own keys have k digits; a larger number has no place in the table.
        if (!index || *index >= size) {
            return fail(run::mitigate_message("a count's key " + it.key() + " is not a bit string"));
        }
        // Added, not assigned, because keys such as 1 and +1 name the same entry.
        table[*index] = table[*index] + static_cast<double>(count_of(*it)) / shots;
    }
    const double s = 1.0 / (1.0 - 2.0 * p);
    // Each pass undoes the flip of one bit on every pair of entries that differ in that bit alone.
    // With p = 0.1, s is 1.25, and a pair 0.9 and 0.1 turns back into 1 and 0.
    for (std::uint32_t b = 0; b < k; ++b) {
        const std::uint64_t step = std::uint64_t{1} << b;
        for (std::uint64_t i = 0; i < size; ++i) {
            // Entries with the bit set were already handled as the upper half of their pair.
            if (i & step) continue;
            const double a = table[i];
            const double c = table[i + step];
            table[i] = ((1.0 - p) * a - p * c) * s;
            table[i + step] = ((1.0 - p) * c - p * a) * s;
        }
    }
    double amplification = 1.0;
    // With p = 0.1 and two bits this is 1.25 squared, 1.5625.
    for (std::uint32_t b = 0; b < k; ++b) amplification = amplification * s;

    std::vector<std::pair<std::uint64_t, double>> kept;
    for (std::uint64_t i = 0; i < size; ++i) {
        // Drops what rounding leaves of entries that should cancel to zero.
        if (std::fabs(table[i]) > 1e-12) kept.push_back({i, table[i]});
    }
    // Largest first, so negative entries come last; equal values stay in index order.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& l, const auto& r) { return l.second > r.second; });
    // Summed over all kept entries, including those beyond the 256 that are listed.
    double negative = -0.0;
    for (const auto& [index, value] : kept) {
        if (value < 0.0) negative = negative + value;
    }
    Json distribution = Json::array();
    for (std::size_t e = 0; e < kept.size() && e < 256; ++e) {
        const std::string bits = bits_of(kept[e].first, k);
        const auto found = counts.find(bits);
        const double raw = found == counts.end() ? 0.0 : static_cast<double>(count_of(*found)) / shots;
        Json entry = Json::object();
        entry["bits"] = bits;
        entry["raw"] = number_or_null(raw);
        entry["mitigated"] = number_or_null(kept[e].second);
        // The binomial error of the raw share, widened by the amplification of the inverse.
        entry["stderr"] = number_or_null(std::sqrt(((1.0 - raw) * raw) / shots) * amplification);
        distribution.push_back(std::move(entry));
    }
    mitigation["distribution"] = std::move(distribution);
    Json details = Json::object();
    details["flip"] = number_or_null(p);
    details["bits"] = k;
    details["negative_mass"] = number_or_null(negative);
    details["amplification"] = number_or_null(amplification);
    details["shots"] = total;
    mitigation["details"] = std::move(details);
    mitigation["cost"] = Json{{"circuits", 0}, {"shots", 0}, {"note", "the job's own counts; no circuit more"}};
    return {};
}

}  // namespace vop::mitigate
