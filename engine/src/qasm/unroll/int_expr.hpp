// Integer expressions the unroller works out on reading: `if` conditions, bracket contents,
// `const` values, range bounds and set items. Both operations read a range [from, to) of the
// program's tokens in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "qasm/lex.hpp"
#include "qasm/parse/diagnostic.hpp"

namespace vop::qasm {

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

// The integer names known on reading at a point of the unrolling (inputs, constants, loop
// variables), looked up by a token's text without a copy.
using KnownInts = std::unordered_map<std::string, std::int64_t, NameHash, std::equal_to<>>;

// Names that are never replaced: the parameters of the definition being copied.
using ShadowedNames = std::set<std::string, std::less<>>;

inline constexpr std::size_t unroll_depth_limit = 64;  // Q006

// The Q006 refusal of the unroller and of its integer expressions.
extern const char* const unroll_too_deep_message;

// Whether [from, to) can be worked out now, from the tokens' kinds alone: known, unshadowed
// names, integer literals, whole float literals and the arithmetic, comparison and logical
// operators. An empty range never is. The grammar is left to `eval_int_expr`.
bool is_known_int_expr(std::span<const Token> tokens, const KnownInts& known, const ShadowedNames& shadowed,
                       std::size_t from, std::size_t to);

// The signed 64-bit value of [from, to), or the first failure (overflow, division by zero,
// a name not known, a malformed expression). `text` places the diagnostics.
QasmResult<std::int64_t> eval_int_expr(std::string_view text, std::span<const Token> tokens,
                                       const KnownInts& known, std::size_t from, std::size_t to);

}  // namespace vop::qasm
