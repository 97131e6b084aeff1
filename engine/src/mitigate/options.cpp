/*
 * Turns a job's "mitigate" value into a MitigateOptions, or into the message for the first thing
 * wrong with it. A bare method name is first wrapped as an object, so both spellings take the same
 * path: unknown keys, the method, the whole-number options, the factors, then the fit. Defaults
 * that depend on the method are chosen once the method is known. The whole-number ranges apply
 * whatever the method, while the factors are checked for zne and pea alone.
 */
#include "mitigate/options.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <type_traits>

#include "json/json_write.hpp"

namespace vop::mitigate {

namespace {

// A key outside this list is refused, so a new option has to be added here as well as read below.
constexpr std::string_view option_names[] = {"method",  "shots",    "seed", "factors",    "extrapolation",
                                             "samples", "training", "keep", "learn_shots"};

template <std::size_t N>
std::string joined(const std::string_view (&names)[N]) {
    std::string out;
    for (std::size_t i = 0; i < N; ++i) out += (i ? ", " : "") + std::string(names[i]);
    return out;
}

// Both bounds are inclusive, and the name serves as the key to look up and as the word in the
// message.
struct WholeOption {
    const char* name;
    std::uint64_t low;
    std::uint64_t high;
};

// A member that is absent or null gives nothing.
const Json* given(const Json& object, std::string_view name) {
    const auto it = object.find(std::string(name));
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// The fallback is returned as it stands, without the range check; a value that is present must be
// a whole number within the bounds.
Result<std::uint64_t> whole_option(const Json& object, const WholeOption& option, std::uint64_t fallback) {
    const Json* value = given(object, option.name);
    if (value == nullptr) return fallback;
    std::optional<std::uint64_t> number = run::whole_number(*value);
    if (!number || *number < option.low || *number > option.high) {
        return fail(run::mitigate_message("\"" + std::string(option.name) + "\" is a whole number from " +
                                          std::to_string(option.low) + " to " + std::to_string(option.high)));
    }
    return *number;
}

// The other methods pass at once, so whatever list of numbers they were given is left unjudged.
Status check_factors(const std::string& method, const std::vector<double>& factors) {
    if (method != "zne" && method != "pea") return {};
    if (factors.size() < 2 || factors.size() > 8) return fail(run::mitigate_message("\"factors\" holds 2 to 8 noise scales"));
    std::vector<double> sorted = factors;
    // With a NaN in the list a plain < would not be the strict weak ordering std::sort requires;
    // strong_order ranks every double.
    std::sort(sorted.begin(), sorted.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
    // Sorting puts equal factors side by side, so 3, 1, 3 becomes 1, 3, 3 and the last pair is
    // refused. Repeats must go because the extrapolation weights divide by differences between
    // factors.
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i - 1] == sorted[i]) return fail(run::mitigate_message("\"factors\" are distinct"));
    }
    for (const double f : factors) {
        if (method == "zne") {
            // The range tests come first, so the cast to an integer sees only values it can hold.
            // 3 passes, 2.5 fails the trunc test and 4 fails the parity test.
            const bool odd_whole = f >= 1 && f <= 41 && f == std::trunc(f) && (static_cast<std::uint64_t>(f) & 1) == 1;
            if (!odd_whole) {
                return fail(run::mitigate_message(
                    "zne folds the whole program, so its factors are odd whole numbers from 1 to 41"));
            }
        } else if (!(f >= 1 && f <= 10)) {
            // The test above is written as a negated range so that a NaN, which fails both
            // comparisons, is refused too.
            return fail(run::mitigate_message("pea amplifies the learned noise, so its factors are from 1 to 10"));
        }
    }
    return {};
}

}  // namespace

std::string_view extrapolation_word(Extrapolation extrapolation) {
    switch (extrapolation) {
        case Extrapolation::linear: return "linear";
        case Extrapolation::exponential: return "exponential";
        case Extrapolation::richardson: break;
    }
    return "richardson";
}

// Checks stop at the first failure, so a job with several mistakes hears of one at a time.
Result<MitigateOptions> read_mitigate_options(const Json& value, std::uint64_t default_seed) {
    Json object;
    if (value.is_string()) {
        // "zne" becomes {"method": "zne"} and then takes every default.
        object = Json{{"method", value}};
    } else if (value.is_object()) {
        object = value;
    } else {
        return fail(run::mitigate_message("\"mitigate\" is a method's name or {\"method\", …}"));
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A misspelt key such as "shot" is an error here; otherwise the job would run on the
        // default without a word.
        if (std::find(std::begin(option_names), std::end(option_names), it.key()) == std::end(option_names)) {
            return fail(run::mitigate_message(it.key() + ": no such option; the options are " + joined(option_names)));
        }
    }
    MitigateOptions options;
    const auto method = object.find("method");
    // Unlike the other members, a null method does not count as left out with a default: there is
    // none, so it gets the same message as a missing one.
    if (method == object.end() || !method->is_string()) {
        return fail(run::mitigate_message("give \"method\": one of " + joined(method_names)));
    }
    const std::string name = method->get<std::string>();
    const auto known = std::find(std::begin(method_names), std::end(method_names), name);
    if (known == std::end(method_names)) {
        return fail(run::mitigate_message(name + ": no such method; the methods are " + joined(method_names)));
    }
    options.method = std::string(*known);

    // For pec the shots are spent on every sampled circuit: with the default 200 samples, 2000
    // shots each make 400000 for an observable.
    const std::uint64_t default_shots = options.method == "pec" ? 2000 : 10000;
    // The seed stops at 2^53 - 1, up to which a double holds every whole number exactly. At least
    // 2 samples are needed because pec's variance divides by samples - 1.
    const WholeOption shots{"shots", 1, 1000000}, seed{"seed", 0, 9007199254740991ull}, samples{"samples", 2, 5000},
        training{"training", 3, 200}, keep{"keep", 0, 64}, learn{"learn_shots", 100, 1000000};
    // Reads one option into its field; the range check in whole_option comes before the cast to
    // the field's own type.
    auto read = [&](const WholeOption& option, std::uint64_t fallback, auto& field) -> Status {
        auto number = whole_option(object, option, fallback);
        if (!number) return std::move(number).take_error();
        field = static_cast<std::remove_reference_t<decltype(field)>>(*number);
        return {};
    };
    if (auto s = read(shots, default_shots, options.shots); !s) return std::move(s).take_error();
    if (auto s = read(seed, default_seed, options.seed); !s) return std::move(s).take_error();
    if (auto s = read(samples, 200, options.samples); !s) return std::move(s).take_error();
    if (auto s = read(training, 16, options.training); !s) return std::move(s).take_error();
    if (auto s = read(keep, 2, options.keep); !s) return std::move(s).take_error();
    if (auto s = read(learn, 60000, options.learn_shots); !s) return std::move(s).take_error();

    // A null list takes the defaults, but an empty one counts as given and fails the size check
    // for zne and pea.
    if (const Json* factors = given(object, "factors")) {
        if (!factors->is_array()) return fail(run::mitigate_message("\"factors\" is a list of numbers"));
        for (const Json& f : *factors) {
            if (!f.is_number()) return fail(run::mitigate_message("\"factors\" is a list of numbers"));
            options.factors.push_back(f.get<double>());
        }
    } else {
        // zne needs odd whole factors, while pea can scale rates by fractions.
        options.factors = options.method == "zne" ? std::vector<double>{1, 3, 5} : std::vector<double>{1, 1.5, 2};
    }
    if (auto checked = check_factors(options.method, options.factors); !checked) return std::move(checked).take_error();

    // The method's default fit is set first and replaced only when the job names one.
    options.extrapolation = options.method == "pea" ? Extrapolation::exponential : Extrapolation::richardson;
    if (const Json* fit = given(object, "extrapolation")) {
        // A fit written as anything but its word is refused, not run as the default.
        if (!fit->is_string()) {
            return fail(run::mitigate_message("extrapolation " + compact_json_text(*fit) +
                                              ": richardson, linear or exponential"));
        }
        const std::string word = fit->get<std::string>();
        if (word == "richardson") {
            options.extrapolation = Extrapolation::richardson;
        } else if (word == "linear") {
            options.extrapolation = Extrapolation::linear;
        } else if (word == "exponential") {
            options.extrapolation = Extrapolation::exponential;
        } else {
            return fail(run::mitigate_message("extrapolation " + word + ": richardson, linear or exponential"));
        }
    }
    return options;
}

}  // namespace vop::mitigate
