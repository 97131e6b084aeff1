/*
 * Turns the "contract" object of a request into checked terms, or into a refusal. read_contract
 * settles first whether there is a contract at all, then turns away unknown member names, and only
 * then reads the values one after another, returning at the first that fails. The small readers
 * above it decide what form a value may take, and is_decimal_text is the one gate for amounts of
 * money, whether they come from max_cost or through decimal_amount. No state is kept between
 * calls.
 */
#include "planner/contract.hpp"

#include <array>
#include <cmath>

#include "core/quoted_character.hpp"
#include "json/json_write.hpp"
#include "qasm/unroll/coded_message.hpp"

namespace vop::planner {

namespace {

// A refusal lists these words in this order, so the array sets both what is taken and what the
// person is told.
constexpr std::array<std::string_view, 9> kExactnessWords = {"bit-exact", "exact",    "single",    "bounded", "estimate",
                                                             "heuristic", "measured", "simulated", "any"};
constexpr std::array<std::string_view, 5> kContractMembers = {"exactness", "max_cost", "deadline_seconds",
                                                              "max_joules", "providers"};

Error contract_refusal(std::string message) { return fail(qasm::with_code("J070", std::move(message))); }

// Empty text counts as no digits, which is how is_decimal_text turns away ".5" and "5.": one half
// is empty.
bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool is_decimal_text(std::string_view text) {
    if (text.empty() || text.size() > 64) return false;
    // Only the first point splits the text. A second one falls in the right half and fails there:
    // "1.2.3" gives "1" and "2.3". Signs, exponents and spaces fail the same way.
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos) return all_digits(text);
    return all_digits(text.substr(0, point)) && all_digits(text.substr(point + 1));
}

std::optional<MoneyCeiling> read_ceiling(const Json& value) {
    // With exactly two members, finding both names below also proves that there is no third.
    if (!value.is_object() || value.size() != 2) return std::nullopt;
    auto amount = value.find("amount");
    auto currency = value.find("currency");
    if (amount == value.end() || currency == value.end() || !amount->is_string() || !currency->is_string()) {
        return std::nullopt;
    }
    const auto& amount_text = amount->get_ref<const std::string&>();
    const auto& currency_text = currency->get_ref<const std::string&>();
    if (!is_decimal_text(amount_text) || currency_text.empty()) return std::nullopt;
    return MoneyCeiling{amount_text, currency_text};
}

// Has three outcomes: an error, an empty optional when the member is absent or null, or the value.
// Callers must test the Result before they look at the optional inside it.
Result<std::optional<double>> read_positive(const Json& contract, const char* name) {
    auto it = contract.find(name);
    if (it == contract.end() || it->is_null()) return std::optional<double>{};
    if (it->is_number()) {
        const double value = it->get<double>();
        // Zero, negative and non-finite numbers fall through to the same refusal as values that
        // are not numbers.
        if (std::isfinite(value) && value > 0) return std::optional<double>{value};
    }
    return contract_refusal(std::string("contract: ") + name + " is a number above zero, not " + quoted_json_value(*it));
}

}  // namespace

Result<std::optional<Contract>> read_contract(const Json& request) {
    // A request that is not an object has no contract; that is not refused here.
    if (!request.is_object()) return std::optional<Contract>{};
    auto found = request.find("contract");
    if (found == request.end() || found->is_null()) return std::optional<Contract>{};
    const Json& contract = *found;
    if (!contract.is_object()) {
        return contract_refusal(
            "\"contract\" is an object: exactness, max_cost, deadline_seconds, max_joules and providers, each optional");
    }
    // Names are checked before values, so a misspelt limit such as "max_costs" is refused instead
    // of leaving the job without that limit.
    for (auto it = contract.begin(); it != contract.end(); ++it) {
        bool known = false;
        for (std::string_view member : kContractMembers) known = known || it.key() == member;
        if (!known) {
            return contract_refusal("contract: " + quoted_debug_text(it.key()) +
                                    " is no member of a contract: it takes exactness, max_cost, deadline_seconds, "
                                    "max_joules and providers");
        }
    }
    Contract terms;
    // A null member reads as absent. Words match byte for byte, so "Exact" is refused.
    if (auto it = contract.find("exactness"); it != contract.end() && !it->is_null()) {
        bool taken = false;
        if (it->is_string()) {
            for (std::string_view word : kExactnessWords) {
                if (it->get_ref<const std::string&>() == word) taken = true;
            }
        }
        if (!taken) {
            std::string words;
            for (std::string_view word : kExactnessWords) words += (words.empty() ? "" : ", ") + std::string(word);
            return contract_refusal("contract: exactness is one of " + words + ", not " + quoted_json_value(*it));
        }
        terms.exactness = it->get<std::string>();
    }
    if (auto it = contract.find("max_cost"); it != contract.end() && !it->is_null()) {
        terms.max_cost = read_ceiling(*it);
        // Absent and null were handled above, so an empty result here can only mean a malformed
        // ceiling.
        if (!terms.max_cost) {
            return contract_refusal(
                "contract: max_cost is {\"amount\": \"0.50\", \"currency\": \"USD\"}, the amount in decimals as a "
                "string, not " +
                quoted_json_value(*it));
        }
    }
    auto deadline = read_positive(contract, "deadline_seconds");
    if (!deadline) return std::move(deadline).take_error();
    terms.deadline_seconds = *deadline;
    auto joules = read_positive(contract, "max_joules");
    if (!joules) return std::move(joules).take_error();
    terms.max_joules = *joules;
    if (auto it = contract.find("providers"); it != contract.end() && !it->is_null()) {
        // A value that is not a string equals neither word and is refused. Without the member the
        // term stays NotSaid, which host_independent_routes treats differently from Allowed.
        if (*it == "never") {
            terms.providers = ProvidersTerm::Never;
        } else if (*it == "allowed") {
            terms.providers = ProvidersTerm::Allowed;
        } else {
            return contract_refusal("contract: providers is never or allowed, not " + quoted_json_value(*it));
        }
    }
    return std::optional<Contract>{std::move(terms)};
}

std::optional<std::string> decimal_amount(const std::string* text) {
    if (text == nullptr || !is_decimal_text(*text)) return std::nullopt;
    return *text;
}

std::string money_text(const std::optional<MoneyCeiling>& ceiling, std::string_view fallback) {
    if (!ceiling) return std::string(fallback);
    return ceiling->amount + " " + ceiling->currency;
}

}  // namespace vop::planner
