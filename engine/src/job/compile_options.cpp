/*
 * Turns a JSON object into a checked options record and writes such a record back as JSON. The
 * reader starts from the defaults and overwrites a field only when its member is present and not
 * null, returning at the first bad value. Unknown members pass unnoticed, except "target", which
 * is refused with a pointer to "basis". The one rule that joins two fields, epsilon against basis,
 * is checked after both are read.
 */
#include "job/compile_options.hpp"

#include <cmath>
#include <string>

#include "core/double_text.hpp"

namespace vop {

namespace {

// Doubles hold every integer up to 2^53 exactly, so a seed below it survives JSON readers that
// keep numbers as doubles.
constexpr std::uint64_t kSeedLimit = std::uint64_t{1} << 53;

Error refuse(const char* message) { return fail(message); }

bool absent(const nlohmann::ordered_json& object, const char* name) {
    const auto found = object.find(name);
    return found == object.end() || found->is_null();
}

// The text a "dd" value names, or nothing for a value of no text.
std::optional<std::string> dd_text(const nlohmann::ordered_json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_object()) {
        const auto sequence = value.find("sequence");
        if (sequence != value.end() && sequence->is_string()) return sequence->get<std::string>();
    }
    // The caller compares this with the known names, and an empty optional equals neither, so it
    // ends in the refusal.
    return std::nullopt;
}

}  // namespace

const char* compile_basis_name(CompileBasis basis) {
    return basis == CompileBasis::Standard ? "standard" : "clifford_t";
}

const char* decoupling_sequence_name(DecouplingSequence sequence) {
    switch (sequence) {
        case DecouplingSequence::Xx: return "xx";
        case DecouplingSequence::Xy4: return "xy4";
        case DecouplingSequence::None: break;
    }
    // The reader does not accept "none" as a text; the writer leaves "dd" out in that case, so its
    // output can be read back.
    return "none";
}

Result<CompileOptions> read_compile_options(const nlohmann::ordered_json& value) {
    CompileOptions options;
    if (value.is_null()) return options;
    if (!value.is_object()) {
        return refuse("compile options are an object: {\"epsilon\", \"level\", \"basis\"}");
    }
    if (!absent(value, "epsilon")) {
        const auto& epsilon = value.at("epsilon");
        // The type is tested before get, which would throw on a string. Writing the test as !(read
        // > 0.0) also turns away NaN.
        const double read = epsilon.is_number() ? epsilon.get<double>() : 0.0;
        if (!epsilon.is_number() || !(read > 0.0) || !std::isfinite(read)) {
            return refuse("\"epsilon\" is a positive number: the most the output may differ from the program");
        }
        options.epsilon = read;
    }
    if (!absent(value, "level")) {
        const auto& level = value.at("level");
        // The library counts -1 and 1.0 as not unsigned, so both are refused, as is a value built
        // in C++ from a signed int.
        if (!level.is_number_unsigned() || level.get<std::uint64_t>() > 2) return refuse("\"level\" is 0 to 2");
        options.level = static_cast<std::uint8_t>(level.get<std::uint64_t>());
    }
    if (!absent(value, "target")) {
        return refuse("\"target\" names a device; the gate set a compile writes is its \"basis\": "
                      "\"clifford_t\" or \"standard\"");
    }
    if (!absent(value, "basis")) {
        const auto& basis = value.at("basis");
        // Comparing JSON with a text is simply false for another type, so a number here reaches
        // the refusal without throwing.
        if (basis == "clifford_t") {
            options.basis = CompileBasis::CliffordT;
        } else if (basis == "standard") {
            options.basis = CompileBasis::Standard;
        } else {
            return refuse("\"basis\" is \"clifford_t\" (every rotation approximated within ε) or \"standard\" "
                          "(nothing approximated)");
        }
    }
    if (!absent(value, "stages")) {
        const auto& stages = value.at("stages");
        if (!stages.is_boolean()) return refuse("\"stages\" is true or false: whether to give the circuit after each pass");
        options.stages = stages.get<bool>();
    }
    if (!absent(value, "twirl")) {
        const auto& twirl = value.at("twirl");
        const char* twirl_refusal = "\"twirl\" is true or {\"seed\": N}: the seed of the Paulis drawn";
        if (twirl.is_boolean()) {
            // True means seed 1, and false leaves the twirl unset. Seed 0 given in an object is a
            // real seed and turns the twirl on, because the optional marks presence, not the
            // value.
            if (twirl.get<bool>()) options.twirl = 1;
        } else {
            if (!twirl.is_object()) return refuse(twirl_refusal);
            const auto seed = twirl.find("seed");
            if (seed == twirl.end() || !seed->is_number_unsigned() || seed->get<std::uint64_t>() >= kSeedLimit) {
                return refuse(twirl_refusal);
            }
            options.twirl = seed->get<std::uint64_t>();
        }
    }
    if (!absent(value, "dd")) {
        const auto& dd = value.at("dd");
        // False keeps the default of no decoupling, and true is short for "xx".
        if (!(dd.is_boolean() && !dd.get<bool>())) {
            const std::optional<std::string> text = dd.is_boolean() ? std::optional<std::string>("xx") : dd_text(dd);
            if (text == "xx") {
                options.dd = DecouplingSequence::Xx;
            } else if (text == "xy4") {
                options.dd = DecouplingSequence::Xy4;
            } else {
                return refuse("\"dd\" is \"xx\" or \"xy4\" (or {\"sequence\": …}): the decoupling sequence");
            }
        }
    }
    // An epsilon of 0.7 is refused under the default basis too, but passes with "standard", where
    // nothing is approximated.
    if (options.epsilon > 0.5 && options.basis != CompileBasis::Standard) {
        return fail("ε = " + double_plain_text(options.epsilon) + ": at most 0.5 for Clifford+T");
    }
    return options;
}

nlohmann::ordered_json compile_options_json(const CompileOptions& options) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    // JSON has no infinity or NaN, so these become null, which the reader takes as absent and
    // replaces by the default.
    out["epsilon"] = std::isfinite(options.epsilon) ? nlohmann::ordered_json(options.epsilon) : nlohmann::ordered_json();
    out["level"] = options.level;
    out["basis"] = compile_basis_name(options.basis);
    // A list holding one pair that starts with a text builds an object, giving the {"seed": N}
    // form the reader takes.
    if (options.twirl) out["twirl"] = nlohmann::ordered_json{{"seed", *options.twirl}};
    if (options.dd != DecouplingSequence::None) out["dd"] = decoupling_sequence_name(options.dd);
    return out;
}

}  // namespace vop
