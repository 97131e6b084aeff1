/*
 * Turns a provider job's JSON into a ProviderRequest, or refuses with a sentence for the caller.
 * The checks run in a fixed order and the first failure is the one reported: provider name,
 * program text, number range, members a device cannot honour, then the program itself, and last
 * shots and seed. Later steps lean on earlier ones, since members are indexed directly once the
 * request is known to be an object.
 */
#include "planner/provider_request.hpp"

#include "compile/program_text.hpp"
#include "forms/dyadic.hpp"
#include "json/json_write.hpp"
#include "receipt/receipt.hpp"

namespace vop::planner {

namespace {

constexpr std::uint64_t kMostProviderShots = 1000000;

// A null member counts as absent, so "noise": null is not refused.
bool present_member(const Json& request, const char* name) {
    auto it = request.find(name);
    return it != request.end() && !it->is_null();
}

// A JSON number written as a whole number without sign.
std::optional<std::uint64_t> whole_count(const Json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    // Covers a non-negative value stored as a signed integer. Floats fall through, so 100.0 is not
    // a count.
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(value.get<std::int64_t>());
    return std::nullopt;
}

}  // namespace

// For example π/4 is 2π·1/8 and passes with m = 1 and k = 3, while 2π/3 has no such form.
std::string dyadic_angle_refusal(const std::string& message) {
    return "a provider job is compiled exactly to the device's own gates, so every angle must be a dyadic multiple of "
           "2\u03c0 (2\u03c0m/2^k): " +
           message;
}

Result<ProviderRequest> check_provider_request(const Json& request, const std::optional<std::string>& provider_name) {
    std::optional<std::string> provider = provider_name;
    if (request.is_object()) {
        auto named = request.find("provider");
        // The request's own text replaces the caller's name, even when empty, which the next check
        // then refuses. A value that is not a string leaves the caller's name standing.
        if (named != request.end() && named->is_string()) provider = named->get<std::string>();
    }
    if (!provider || provider->empty()) return fail("a provider job names its provider: \"provider\": \"<name>\"");
    if (!request.is_object() || !request.contains("qasm") || !request["qasm"].is_string()) {
        return fail("a job needs \"qasm\": an OpenQASM 3 program");
    }
    // Beyond this range a reader that holds numbers as doubles changes them: 9007199254740993
    // becomes 9007199254740992.
    if (auto path = inexact_number_path(request)) {
        return fail("`" + *path +
                    "`: a whole number here must be within \u00b19007199254740991 (2^53 \u2212 1), so that every JSON "
                    "reader reads it alike and the receipt binds it");
    }
    static const struct {
        const char* member;
        const char* sentence;
    } unhonoured[] = {
        {"observables", "a device answers counts; ask for shots, and take expectation values from the counts"},
        {"amplitudes", "a device answers counts, not amplitudes"},
        {"noise", "a device's noise is its own; a noise model is for the engine's methods"},
    };
    for (const auto& u : unhonoured) {
        // Any value but null is refused, even an empty list.
        if (present_member(request, u.member)) return fail(std::string("\"") + u.member + "\": " + u.sentence);
    }
    if (present_member(request, "method")) {
        const Json& method = request["method"];
        if (method != "auto" && method != "provider") {
            return fail("\"method\": " + compact_json_text(method) +
                        " names one of the engine's methods; a provider job runs on the provider's device");
        }
    }
    if (present_member(request, "options")) {
        const Json& options = request["options"];
        // An empty object passes; an empty array does not, as it is not an object.
        if (!options.is_object() || !options.empty()) {
            return fail("\"options\": a provider job takes none; the options are the engine's methods'");
        }
    }
    auto program = program_from_qasm(request["qasm"].get_ref<const std::string&>());
    if (!program) return std::move(program).take_error();
    // Tested before the angles, so a program failing on both counts is told about its measurements
    // first.
    if (program->steps) {
        return fail(
            "this program measures a qubit and then acts on it, resets a qubit after its first gate, or acts on "
            "measured bits; a provider job takes programs whose measurements all come at the end");
    }
    auto dyadic = qasm::to_dyadic_circuit(*program);
    if (!dyadic) return fail(dyadic_angle_refusal(dyadic.error()));

    ProviderRequest checked;
    if (present_member(request, "shots")) {
        auto shots = whole_count(request["shots"]);
        if (!shots) return fail("\"shots\" is a whole number");
        // An explicit zero is refused, but an absent "shots" leaves the field as ProviderRequest
        // initialises it. The upper limit is inclusive: 1000000 passes and 1000001 does not.
        if (*shots == 0) return fail("a provider job asks for counts: give at least one shot");
        if (*shots > kMostProviderShots) {
            return fail(std::to_string(*shots) + " shots; at most " + std::to_string(kMostProviderShots));
        }
        checked.shots = *shots;
    }
    if (present_member(request, "seed")) {
        auto seed = whole_count(request["seed"]);
        if (!seed) return fail("\"seed\" is a whole number");
        checked.seed = *seed;
    }
    // The program is moved only now, after the dyadic conversion has read it.
    checked.program = std::move(program).value();
    checked.dyadic = std::move(dyadic).value();
    checked.provider = std::move(*provider);
    return checked;
}

}  // namespace vop::planner
