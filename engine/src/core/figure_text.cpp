/*
 * Writes a double plainly, or in exponent form past 24 characters.
 */
#include "core/figure_text.hpp"

#include "core/double_text.hpp"

namespace vop {

std::string figure_text(double value) {
    std::string plain = double_plain_text(value);
    return plain.size() <= 24 ? plain : double_shortest_exponent_text(value);
}

}  // namespace vop
