/*
 * Parses both texts before looking at either result, then hands two readable programs to the
 * ladder; when both fail, the outcome names only the first.
 */
#include "equiv/ladder/texts.hpp"

#include "compile/program_text.hpp"
#include "equiv/ladder/ladder.hpp"

namespace vop::equiv {

Json check_equivalent_texts(std::string_view first, std::string_view second) {
    auto a = program_from_qasm(first);
    auto b = program_from_qasm(second);
    if (!a) return unchecked_outcome("the first program does not read: " + a.error());
    if (!b) return unchecked_outcome("the second program does not read: " + b.error());
    return check_equivalence(*a, *b);
}

}  // namespace vop::equiv
