// What a request says about a code, made into a `NamedCode`: a name ("surface:5", "toric:4",
// "steane", "color:7", "bb:144", "gross") or an object {"family", "distance" | "size" | "n"}.
// Every message ends in " [J009]". The canonical `name` differs from the builder's label kept in
// `code.name` ("surface:5" against "surface:d5").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "qec/codes/colour.hpp"
#include "qec/codes/gf2.hpp"
#include "qec/search/symmetries.hpp"

namespace vop::qec {

using Json = nlohmann::ordered_json;

struct NamedCode {
    std::string name;
    Code code;
    std::vector<Permutation> symmetries;
    std::optional<ColourCode> colour;
    Json layout;
    std::string family;
    std::uint64_t nominal_distance = 0;
};

Result<NamedCode> parse_code(const Json& value);

// A J009 message of the error-correction operations.
std::string qec_message(std::string message);

// The drawing layouts of the families.
Json surface_layout(const Code& code, std::uint64_t d);
Json toric_layout(std::uint64_t L);
Json colour_layout(const ColourCode& colour);
Json bicycle_layout(std::uint64_t l, std::uint64_t m);

}  // namespace vop::qec
