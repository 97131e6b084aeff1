// Observables and amplitude requests of a job, one element at a time.
#include <charconv>
#include <cmath>

#include "catalog/catalog.hpp"
#include "core/utf8.hpp"
#include "json/json_write.hpp"
#include "sim/statevector/readouts.hpp"

namespace vop::run {

namespace {

// Unicode's White_Space characters.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Splits at runs of white space and makes no empty token. The tokens are views into `text`, so the
// caller must keep that string alive and unchanged while it uses them.
std::vector<std::string_view> tokens_of(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t start = std::string_view::npos;
    std::size_t p = 0;
    while (p < text.size()) {
        char32_t code = 0;
        std::size_t length = utf8_decode(text, p, code);
        // Advancing by one byte keeps the loop moving on malformed input. The substitute U+FFFD is
        // not white space, so the byte stays inside its token and is refused later with it.
        if (length == 0) {  // not UTF-8: a byte of a token
            length = 1;
            code = 0xFFFD;
        }
        if (is_white_space(code)) {
            if (start != std::string_view::npos) tokens.push_back(text.substr(start, p - start));
            start = std::string_view::npos;
        } else if (start == std::string_view::npos) {
            start = p;
        }
        p += length;
    }
    // A token that runs to the end of the text has no white space after it to close it.
    if (start != std::string_view::npos) tokens.push_back(text.substr(start));
    return tokens;
}

// A decimal number with an optional sign, fraction and exponent (or the words for infinity
// and not-a-number); nothing for any other text.
std::optional<double> decimal_number(std::string_view token) {
    std::size_t skip = 0;
    // std::from_chars takes a minus sign but no leading plus, so the plus is stepped over by hand.
    // Without the test for a following minus, "+-1" would then be read as -1.
    if (!token.empty() && token[0] == '+') {
        skip = 1;
        if (token.size() > 1 && token[1] == '-') return std::nullopt;
    }
    double value = 0;
    const char* begin = token.data() + skip;
    const char* end = token.data() + token.size();
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range && stop == end) return std::nullopt;  // no finite value
    // The whole token must be used up: "2Z0" is no number, so read_text goes on to treat it as a
    // factor and refuses it.
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::optional<std::uint32_t> qubit_index(std::string_view rest) {
    if (!rest.empty() && rest[0] == '+') rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : rest) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Testing after each digit keeps `value` within 32 bits before the next multiplication by
        // ten, so the 64-bit sum cannot wrap however long the digits are. Leading zeros are
        // accepted: "007" is qubit 7.
        if (value > 4294967295ull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// Reads an optional leading number, then the factors. "0.5 X0 Z2" with a coefficient of 2 gives
// 1.0 and the factors X0 and Z2. An empty text, or a number alone, gives no factors, which is the
// identity times the coefficient.
Result<Observable> read_text(std::string text, double coefficient, std::uint32_t n) {
    Observable observable;
    observable.text = std::move(text);
    observable.coefficient = coefficient;
    // The tokens point into observable.text, not the moved-from argument, so that member must not
    // change while they are in use.
    const std::vector<std::string_view> tokens = tokens_of(observable.text);
    std::size_t first = 0;
    if (!tokens.empty()) {
        // Only the first token may be a number; in "X0 0.5" the second is refused as a factor. The
        // words for infinity and not-a-number parse but are not finite, so they too fall through
        // to the factor loop and are refused there.
        if (const auto number = decimal_number(tokens[0]); number && std::isfinite(*number)) {
            observable.coefficient *= *number;
            first = 1;
        }
    }
    for (std::size_t i = first; i < tokens.size(); ++i) {
        const std::string_view token = tokens[i];
        // The first character exists because tokens_of makes no empty tokens.
        char letter = token[0];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
        if (letter != 'X' && letter != 'Y' && letter != 'Z' && letter != 'I') {
            return fail(std::string(token) + ": a Pauli factor is X, Y, Z or I and a qubit, like Z3");
        }
        const auto qubit = qubit_index(token.substr(1));
        if (!qubit) return fail(std::string(token) + ": no qubit index");
        if (*qubit >= n) {
            return fail(std::string(token) + ": qubit " + std::to_string(*qubit) + " of a " + std::to_string(n) +
                        "-qubit program");
        }
        for (const PauliFactor& listed : observable.factors) {
            if (listed.qubit == *qubit) {
                return fail(observable.text + ": qubit " + std::to_string(*qubit) + " named twice");
            }
        }
        // An identity factor has its index checked but is not stored, since it leaves the product
        // unchanged. The letter is kept as its upper-case character code, so z and Z both become
        // 90.
        if (letter != 'I') observable.factors.push_back({*qubit, static_cast<std::uint32_t>(letter)});
    }
    return observable;
}

}  // namespace

Result<Observable> read_observable(const Json& element, std::uint32_t n) {
    if (element.is_string()) return read_text(element.get<std::string>(), 1.0, n);
    if (element.is_object()) {
        const auto pauli = element.find("pauli");
        if (pauli == element.end() || !pauli->is_string()) return fail("an observable object needs \"pauli\"");
        // Absent or null, the coefficient is 1; a value of another kind is the person's mistake.
        const auto coeff = element.find("coeff");
        double coefficient = 1.0;
        if (coeff != element.end() && !coeff->is_null()) {
            if (!coeff->is_number()) {
                return fail("an observable's \"coeff\" is a number such as 0.5, not " + quoted_json_value(*coeff));
            }
            coefficient = coeff->get<double>();
        }
        // A number at the start of the "pauli" text multiplies "coeff" rather than replacing it.
        return read_text(pauli->get<std::string>(), coefficient, n);
    }
    return fail("an observable is a string like \"Z0 Z1\" or {\"pauli\": ..., \"coeff\": ...}");
}

// Results keep the order of the request, and the first element refused ends the reading, so no
// partial list is returned.
Result<std::vector<Observable>> read_observables(const Json& elements, std::uint32_t n) {
    std::vector<Observable> out;
    for (const Json& element : elements) {
        auto observable = read_observable(element, n);
        if (!observable) return std::move(observable).take_error();
        out.push_back(std::move(observable).value());
    }
    return out;
}

Result<std::string> read_amplitude_request(const Json& element, std::uint32_t n) {
    if (!element.is_string()) return fail("an amplitude is a bit string");
    std::string bits = element.get<std::string>();
    // An empty string passes this test, so the length comparison below decides it: it is accepted
    // only for a program of no qubits.
    const bool digits = bits.find_first_not_of("01") == std::string::npos;
    if (bits.size() != n || !digits) {
        // The leftmost character is the highest qubit: for three qubits "011" sets qubits 0 and 1
        // and leaves qubit 2 at 0. The signed cast makes the message show -1 for no qubits instead
        // of wrapping to 4294967295.
        return fail(bits + ": an amplitude's bit string has one 0 or 1 per qubit (" + std::to_string(n) + "), qubit " +
                    std::to_string(static_cast<std::int64_t>(n) - 1) + " first");
    }
    return bits;
}

Result<std::vector<std::string>> read_amplitude_requests(const Json& elements, std::uint32_t n) {
    std::vector<std::string> out;
    for (const Json& element : elements) {
        auto bits = read_amplitude_request(element, n);
        if (!bits) return std::move(bits).take_error();
        out.push_back(std::move(bits).value());
    }
    return out;
}

}  // namespace vop::run
