/*
 * Turns a request's code value into a NamedCode with its supports, layout and canonical name.
 * parse_code reduces a string or an object to a family and an optional size, and build checks both
 * before it calls a builder. Bad input is thus answered with a J009 message, before it can reach
 * the exceptions the builders throw for a bad distance.
 */
#include "qec/codes/named.hpp"

#include <array>
#include <string_view>

#include "core/unicode_props.hpp"
#include "qasm/unroll/coded_message.hpp"
#include "qec/codes/bicycle.hpp"
#include "qec/codes/surface.hpp"
#include "catalog/run_method.hpp"

namespace vop::qec {

std::string qec_message(std::string message) { return qasm::with_code("J009", std::move(message)); }

namespace {

struct Preset {
    std::uint64_t size;
    BicycleParams params;
    std::uint64_t distance;
};

// In each row the size is twice the product of the first two parameters, as 2 * 15 * 3 = 90. The
// last number is passed on as the nominal distance and is not computed from the code.
constexpr std::array<Preset, 5> presets{{
    {72, {6, 6, 3, 1, 2, 3, 1, 2}, 6},
    {90, {15, 3, 9, 1, 2, 0, 2, 7}, 10},
    {108, {9, 6, 3, 1, 2, 3, 1, 2}, 10},
    {144, {12, 6, 3, 1, 2, 3, 1, 2}, 12},
    {288, {12, 12, 3, 2, 7, 3, 1, 2}, 18},
}};

Result<NamedCode> refuse(std::string message) { return fail(qec_message(std::move(message))); }

// Changes ASCII capitals only, whatever the locale; the bytes of other characters pass through.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// An optional '+', then decimal digits, below 2^64.
std::optional<std::uint64_t> size_text(std::string_view text) {
    // Only one sign is dropped, so "++5" fails at its second '+' and "+" alone is left empty and
    // refused.
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests for overflow before multiplying. After 1844674407370955161 a digit 5 still fits,
        // giving 2^64 - 1, while a 6 is refused.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Tests the family first, then whether a size is present, then its range, so the message names the
// first thing wrong. A size given with steane is not looked at. The name is rebuilt from the
// parsed number, which makes "colour:+07" and "color:7" both "color:7".
Result<NamedCode> build(const std::string& family, std::optional<std::uint64_t> size) {
    const bool surface = family == "surface";
    const bool colour = family == "color" || family == "colour";
    // The last branch below takes whatever is left to be bb, so a new family needs a place in this
    // test and a branch of its own.
    if (!surface && !colour && family != "toric" && family != "steane" && family != "bb") {
        return refuse("code family " + family + ": the families are surface, toric, steane, color, bb");
    }
    // Past this point every family but steane has a size, which the branches dereference without
    // asking again.
    if (family != "steane" && !size) {
        const char* what = family == "toric" ? "size" : family == "bb" ? "size (72, 90, 108, 144 or 288)" : "distance";
        return refuse(family + " needs its " + what + ", as \"" + family + ":N\"");
    }
    NamedCode named;
    if (surface) {
        const std::uint64_t d = *size;
        if (d < 3 || d > 15 || d % 2 == 0) {
            return refuse("surface:" + std::to_string(d) + ": the rotated surface code takes an odd distance from 3 to 15");
        }
        named.code = rotated_surface_code(d);
        named.layout = surface_layout(named.code, d);
        named.name = "surface:" + std::to_string(d);
        named.family = "surface";
        named.nominal_distance = d;
    } else if (family == "toric") {
        const std::uint64_t L = *size;
        if (L < 2 || L > 12) return refuse("toric:" + std::to_string(L) + ": the toric code takes a size from 2 to 12");
        named.code = toric_code(L);
        named.layout = toric_layout(L);
        named.name = "toric:" + std::to_string(L);
        named.family = "toric";
        named.nominal_distance = L;
    } else if (colour || family == "steane") {
        // Steane is the triangular code of distance 3: m = 3 gives ten lattice points, three of
        // them plaquettes and seven qubits.
        const std::uint64_t d = colour ? *size : 3;
        if (d < 3 || d > 15 || d % 2 == 0) {
            return refuse("color:" + std::to_string(d) +
                          ": the triangular colour code takes an odd distance from 3 to 15");
        }
        ColourCode built = triangular_color_code(d);
        // The code is copied and the layout drawn while built is still whole; the move into
        // named.colour has to come last.
        named.code = built.code;
        named.layout = colour_layout(built);
        named.colour = std::move(built);
        named.name = colour ? "color:" + std::to_string(d) : "steane";
        named.family = colour ? "color" : "steane";
        named.nominal_distance = d;
    } else {
        const Preset* preset = nullptr;
        for (const Preset& p : presets) {
            if (p.size == *size) preset = &p;
        }
        // No preset had this size. The pointer is dereferenced from here on, so the refusal must
        // come first.
        if (preset == nullptr) {
            return refuse("bb:" + std::to_string(*size) +
                          ": the bivariate-bicycle presets are 72, 90, 108, 144 and 288");
        }
        named.code = bicycle_code(preset->params);
        // Only the bb branch fills symmetries, and only the triangular one sets colour; for other
        // families they stay empty.
        named.symmetries = translation_symmetries(preset->params.l, preset->params.m);
        named.layout = bicycle_layout(preset->params.l, preset->params.m);
        named.name = "bb:" + std::to_string(preset->size);
        named.family = "bb";
        named.nominal_distance = preset->distance;
    }
    return named;
}

}  // namespace

// The string form is trimmed and lowered, so " Surface:5 " works; the object form only lowers its
// family and does not know "gross". A bare "surface" goes to build, which asks for the distance,
// while "surface:" is refused here because its size text is empty.
Result<NamedCode> parse_code(const Json& value) {
    if (value.is_string()) {
        const std::string text = lowered(trim_white_space(value.get_ref<const std::string&>()));
        if (text == "gross") return build("bb", 144);
        const std::size_t colon = text.find(':');
        if (colon == std::string::npos) return build(text, std::nullopt);
        const std::optional<std::uint64_t> size = size_text(std::string_view(text).substr(colon + 1));
        if (!size) return refuse("code " + text + ": the size after ':' is a whole number");
        return build(text.substr(0, colon), size);
    }
    if (value.is_object()) {
        const auto family = value.find("family");
        if (family == value.end() || !family->is_string()) {
            return refuse("a code is a name like \"surface:5\" or {\"family\", \"distance\" | \"size\" | \"n\"}");
        }
        std::optional<std::uint64_t> size;
        // The first of these members present decides and the later ones are not read. Any of the
        // three serves any family, so a toric code may give its size as "distance".
        for (const char* member : {"distance", "size", "n"}) {
            const auto it = value.find(member);
            if (it == value.end()) continue;
            size = run::whole_number(*it);
            if (!size) return refuse("a code's size is a whole number");
            break;
        }
        return build(lowered(family->get_ref<const std::string&>()), size);
    }
    return refuse(
        "give \"code\": a name like \"surface:5\", \"toric:4\", \"steane\", \"color:7\", \"bb:144\" or \"gross\"");
}

}  // namespace vop::qec
