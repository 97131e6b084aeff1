/*
 * Validates the JSON objects that state what a program is meant to do, stopping at the first fault
 * and answering it as a message. read_intents turns the request's value into a list and, for each
 * element, checks the free texts and then calls read_intent, which settles the single kind and
 * passes the object to the check for that kind. Outcome lengths depend on the program's bit count,
 * so check_intent_outcomes tests them in a separate step, on a list already read. Nothing is kept
 * between calls.
 */
#include "job/intent.hpp"

#include <array>
#include <cmath>
#include <string_view>

#include "core/double_text.hpp"
#include "json/json_write.hpp"
#include "json/null_members.hpp"
#include "qasm/elab.hpp"
#include "qasm/parse/diagnostic.hpp"
#include "qasm/unroll/coded_message.hpp"

namespace vop::verdict {
namespace {

// Each kind must also stand in `fields`, or read_intent would refuse it as an unknown member.
constexpr std::array<std::string_view, 4> kinds{"distribution", "equivalent", "prepares", "sampled"};
constexpr std::array<std::string_view, 12> fields{"distribution", "equivalent", "prepares", "sampled",
                                                  "tolerance",    "test",       "alpha",    "shots",
                                                  "seed",         "require",    "note",     "name"};
// These are in `fields` too, so that "shots" beside "distribution" passes the unknown-member test
// and gets the more exact message about statistical tests.
constexpr std::array<std::string_view, 4> sampled_only{"test", "alpha", "shots", "seed"};

// The pointer refers into `object` and is good only while that object lives unchanged. A member
// holding null is still found; only an absent one gives a null pointer.
const Json* member(const Json& object, std::string_view key) {
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

bool is_bit_string(const std::string& key) {
    if (key.empty()) return false;
    for (char c : key) {
        if (c != '0' && c != '1') return false;
    }
    return true;
}

// Written as a non-negative integer: the reader keeps "5.0", "1e3" and "-1" apart from it.
bool is_whole(const Json* value) { return value != nullptr && value->is_number_unsigned(); }

Status check_outcome_map(const Json& object, const std::string& kind) {
    // Indexing a const object with a missing key is undefined in nlohmann::json, so the caller
    // must already have found `kind` here.
    const Json& map = object[kind];
    if (!map.is_object()) {
        return fail("\"" + kind + "\" is an object of bit strings and probabilities, as {\"00\": 0.5, \"11\": 0.5}");
    }
    double sum = 0.0;
    for (const auto& [key, value] : map.items()) {
        // The range is tested as a negated conjunction so that a NaN, which fails both
        // comparisons, is refused. Integers 0 and 1 are accepted as probabilities.
        if (!value.is_number() || !(value.get<double>() >= 0.0 && value.get<double>() <= 1.0)) {
            return fail(kind + ": " + key + " takes a probability, 0 to 1");
        }
        if (!is_bit_string(key)) return fail(kind + ": " + key + " is not a bit string (the highest bit first)");
        sum += value.get<double>();
    }
    // The slack absorbs rounding: ten times 0.1 adds up to just under 1 and passes, while three
    // times 0.333 gives 0.999 and is refused. An empty map needs no test of its own, since its sum
    // of 0 fails here.
    if (std::abs(sum - 1.0) > 1e-9) {
        return fail(kind + ": its probabilities sum to " + double_plain_text(sum) + ", not 1");
    }
    return {};
}

// "name" and "note" are the person's own words: texts, refused as any member of the wrong kind is.
Status check_intent_texts(const Json& object, const std::string& prefix) {
    // A value that is no object is left for read_intent to refuse, with its own message.
    if (!object.is_object()) return {};
    for (const char* key : {"name", "note"}) {
        const Json* value = member(object, key);
        if (value == nullptr || value->is_string()) continue;
        return fail(qasm::with_code("J003", prefix + "intent." + key + " is a text, not " + compact_json_text(*value)));
    }
    return {};
}

// Runs after check_outcome_map has accepted the probabilities. Test, alpha and shots have no
// defaults and must be stated; only the seed may be left out.
Status check_sampled(const Json& object) {
    if (member(object, "tolerance") != nullptr) {
        return fail("a sampled intent takes no tolerance: its test and alpha say how close");
    }
    const Json* test = member(object, "test");
    if (test == nullptr || !test->is_string()) {
        return fail("a sampled intent states its test: \"test\", one of chi_squared or g_test");
    }
    const std::string name = test->get<std::string>();
    if (name != "chi_squared" && name != "g_test") {
        return fail("\"test\": " + name + " is not a test here; the tests are chi_squared and g_test");
    }
    const Json* alpha = member(object, "alpha");
    // Both ends are excluded, unlike the tolerance of a distribution intent, which may be exactly
    // 0 or 1.
    if (alpha == nullptr || !alpha->is_number() || !(alpha->get<double>() > 0.0 && alpha->get<double>() < 1.0)) {
        return fail("a sampled intent states its significance level: \"alpha\", between 0 and 1, as 0.01");
    }
    const Json* shots = member(object, "shots");
    // is_whole comes first because it also covers the missing member, making the reads after it
    // valid. A size written as 1e3 is refused although it equals 1000.
    if (!is_whole(shots) || shots->get<std::uint64_t>() < 1 || shots->get<std::uint64_t>() > 1000000) {
        return fail("a sampled intent states its sample size: \"shots\", 1 to 1000000");
    }
    const Json* seed = member(object, "seed");
    if (seed != nullptr && !is_whole(seed)) return fail("\"seed\" is a whole number");
    return {};
}

// Serves both "equivalent" and "prepares": the reference must be program text that the QASM front
// end reads. The parsed program is dropped, as only its readability matters here.
Status check_reference(const Json& object, const std::string& kind) {
    if (member(object, "tolerance") != nullptr) return fail("a " + kind + " intent takes no tolerance");
    const Json& reference = object[kind];
    if (!reference.is_string()) return fail("\"" + kind + "\" is the reference program's text");
    const std::string text = reference.get<std::string>();
    constexpr std::string_view blank = " \t\r\n\f\v";
    const std::size_t last = text.find_last_not_of(blank);
    const std::string trimmed_end = last == std::string::npos ? std::string() : text.substr(0, last + 1);
    // A text without a semicolon that ends in ".qasm" is taken for a file name, which gets a
    // clearer message than a parse error would. The length test must precede the comparison, whose
    // start position would otherwise wrap below zero. For " bell.qasm\n" the end is trimmed first,
    // then the leading blank, and the message shows bell.qasm.
    if (text.find(';') == std::string::npos && trimmed_end.size() >= 5 &&
        trimmed_end.compare(trimmed_end.size() - 5, 5, ".qasm") == 0) {
        const std::size_t first = trimmed_end.find_first_not_of(blank);
        return fail("\"" + kind + "\" is the reference program's text, not its file name (" + trimmed_end.substr(first) +
                    ")");
    }
    auto program = qasm::qasm_front_end(text, {});
    if (!program) return fail("the reference does not read: " + qasm::diagnostic_text(program.diagnostic()));
    return {};
}

}  // namespace

// Goes from general to particular: one kind, known members, members allowed for that kind, then
// the values. The order decides which message a value with several faults gets.
Result<std::string> read_intent(const Json& value) {
    if (!value.is_object()) {
        return fail("an intent is an object, as {\"distribution\": {...}} or {\"equivalent\": \"<the reference program>\"}");
    }
    std::string kind;
    int named = 0;
    for (std::string_view candidate : kinds) {
        if (member(value, candidate) != nullptr) {
            if (named++ == 0) kind = std::string(candidate);
        }
    }
    // Both none and several are refused: an object with "distribution" and "sampled" counts 2. The
    // word kept in `kind` is therefore the sole one found.
    if (named != 1) return fail("an intent names one of distribution, equivalent, prepares or sampled");
    // Refusing unknown members means that a misspelt optional one, such as "tolerence", is
    // reported instead of being silently ignored.
    for (const auto& [key, unused] : value.items()) {
        bool known = false;
        for (std::string_view field : fields) known = known || key == field;
        if (!known) {
            return fail("`" + key +
                        "` is not a field of an intent (distribution, equivalent, prepares, sampled, tolerance, test, "
                        "alpha, shots, seed, require, note, name)");
        }
    }
    if (kind != "sampled") {
        for (std::string_view key : sampled_only) {
            if (member(value, key) != nullptr) {
                return fail("a " + kind + " intent takes no " + std::string(key) +
                            ": only a sampled intent is a statistical test");
            }
        }
    }
    if (const Json* require = member(value, "require");
        require != nullptr && !(require->is_string() && require->get<std::string>() == "proof")) {
        return fail("\"require\" takes \"proof\"");
    }
    if (kind == "distribution" || kind == "sampled") {
        if (auto checked = check_outcome_map(value, kind); !checked) return std::move(checked).take_error();
        if (kind == "sampled") {
            // A sampled intent never reaches the tolerance branch below, because check_sampled
            // refuses that member outright.
            if (auto checked = check_sampled(value); !checked) return std::move(checked).take_error();
        } else if (const Json* tolerance = member(value, "tolerance"); tolerance != nullptr) {
            if (!tolerance->is_number() || !(tolerance->get<double>() >= 0.0 && tolerance->get<double>() <= 1.0)) {
                return fail("\"tolerance\" is a total variation distance, 0 to 1");
            }
        }
    } else if (auto checked = check_reference(value, kind); !checked) {
        return std::move(checked).take_error();
    }
    return kind;
}

// Null means that no intent was given and yields an empty list, whereas an empty array is an
// error. A single object becomes a list of one. One bad element fails the whole list.
Result<std::vector<Intent>> read_intents(const Json& value) {
    std::vector<Intent> intents;
    if (value.is_null()) return intents;
    if (value.is_array()) {
        if (value.empty()) return fail(qasm::with_code("J020", "\"intent\" is an empty list: give at least one intent"));
        for (const Json& element : value) intents.push_back(without_null_members(element));
    } else if (value.is_object()) {
        intents.push_back(without_null_members(value));
    } else {
        return fail(qasm::with_code(
            "J020",
            "\"intent\" is an intent, as {\"distribution\": {\"00\": 0.5, \"11\": 0.5}}, {\"equivalent\": \"<the "
            "reference program>\"} or {\"sampled\": {...}, \"test\", \"alpha\", \"shots\"}, or a list of them"));
    }
    for (std::size_t n = 0; n < intents.size(); ++n) {
        // Positions in messages count from 1 and appear only when there are several intents, so
        // the second of three is reported as "intent 2: ".
        const std::string prefix = intents.size() > 1 ? "intent " + std::to_string(n + 1) + ": " : "";
        // Comes before read_intent, so an intent with both a bad "name" and a bad kind is reported
        // under J003, not J020.
        if (auto texts = check_intent_texts(intents[n], prefix); !texts) return std::move(texts).take_error();
        auto kind = read_intent(intents[n]);
        if (!kind) {
            return fail(qasm::with_code("J020", prefix + kind.error()));
        }
    }
    return intents;
}

// Expects keys that read_intent has accepted as bit strings, so that one character is one bit:
// with 2 bits "01" passes and "011" is refused. Values of an unexpected shape are skipped here,
// not reported.
Status check_intent_outcomes(const std::vector<Intent>& intents, std::uint32_t bit_count) {
    for (std::size_t n = 0; n < intents.size(); ++n) {
        const Json& intent = intents[n];
        if (!intent.is_object()) continue;
        for (std::string_view kind : {std::string_view("distribution"), std::string_view("sampled")}) {
            const Json* map = member(intent, kind);
            if (map == nullptr || !map->is_object()) continue;
            for (const auto& [key, unused] : map->items()) {
                if (key.size() == bit_count) continue;
                const std::string prefix = intents.size() > 1 ? "intent " + std::to_string(n + 1) + ": " : "";
                return fail(qasm::with_code("J020", prefix + std::string(kind) + ": " + key +
                                                        " is not an outcome of the program's " +
                                                        std::to_string(bit_count) + " bits (the highest bit first)"));
            }
        }
    }
    return {};
}

bool wants_verdict(const Json& request) {
    if (!request.is_object()) return false;
    // Null counts as absent, as in read_intents. The intent is not validated, so a malformed one
    // also asks for a verdict.
    if (const Json* intent = member(request, "intent"); intent != nullptr && !intent->is_null()) return true;
    const Json* verdict = member(request, "verdict");
    // Only the boolean true counts; the number 1 or the text "true" does not.
    return verdict != nullptr && verdict->is_boolean() && verdict->get<bool>();
}

}  // namespace vop::verdict
