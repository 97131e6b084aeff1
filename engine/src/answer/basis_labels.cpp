/*
 * Walks a text from bar to bar and reverses, in place, the bits between a bar and the next closing
 * bracket.
 */
#include "answer/basis_labels.hpp"

#include <algorithm>
#include <string_view>

namespace vop::answer {

std::string kets_highest_qubit_first(std::string text) {
    const std::string_view ket = "\u27e9";
    for (std::size_t bar = text.find('|'); bar != std::string::npos; bar = text.find('|', bar + 1)) {
        const std::size_t end = text.find(ket, bar);
        if (end == std::string::npos) break;
        const auto first = text.begin() + static_cast<std::ptrdiff_t>(bar + 1);
        const auto last = text.begin() + static_cast<std::ptrdiff_t>(end);
        // Anything but bits is passed over; the search resumes at the next bar, even one inside
        // it.
        if (first == last || !std::all_of(first, last, [](char c) { return c == '0' || c == '1'; })) continue;
        std::reverse(first, last);
    }
    return text;
}

}  // namespace vop::answer
