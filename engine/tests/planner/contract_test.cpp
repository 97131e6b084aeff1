// The contract reader: every term's form, each refusal with its exact text, and the helpers
// the planner's sentences use.
#include "planner/contract.hpp"

#include <gtest/gtest.h>

namespace contract_tests {

using vop::planner::Json;
using vop::planner::ProvidersTerm;

// The contract text is pasted into a request as it stands, so it must itself be valid JSON or the
// parse throws before the reader runs. The answer has two layers: the Result is false when the
// contract is refused, and the optional inside is empty when the request has no contract.
vop::Result<std::optional<vop::planner::Contract>> read_terms(const std::string& contract_text) {
    return vop::planner::read_contract(Json::parse(R"({"qasm": "", "contract": )" + contract_text + "}"));
}

// An accepted contract gives the marker "(accepted)" instead of an error text. A case that wrongly
// passes then shows up as a readable mismatch, and error() is not called on a success.
std::string refusal_of(const std::string& contract_text) {
    auto answer = read_terms(contract_text);
    return answer ? std::string("(accepted)") : answer.error();
}

// The front half of the refusal for a bad max_cost. The tests append the refused value as compact
// JSON and the " [J070]" code, so a change of wording in the reader has to be repeated here.
const std::string kCostShape =
    "contract: max_cost is {\"amount\": \"0.50\", \"currency\": \"USD\"}, the amount in decimals as a string, not ";

TEST(ContractRead, NoContractAtAll) {
    // Four ways of having no contract: the member is missing, the member is null, and the request
    // is an array or a number with no members at all. They are answered with success and an empty
    // optional, not with a refusal.
    for (const char* request : {R"({"qasm": ""})", R"({"contract": null})", "[1]", "3"}) {
        auto answer = vop::planner::read_contract(Json::parse(request));
        ASSERT_TRUE(answer) << request;
        EXPECT_FALSE(answer->has_value()) << request;
    }
}

TEST(ContractRead, EmptyContractHasEveryTermAbsent) {
    auto answer = read_terms("{}");
    ASSERT_TRUE(answer && answer->has_value());
    // The first star opens the Result and the second the optional, so the assertion above has to
    // come first.
    const auto& terms = **answer;
    // These terms are optionals, so this tests that they are absent, not that they are zero or
    // false.
    EXPECT_FALSE(terms.exactness || terms.max_cost || terms.deadline_seconds || terms.max_joules);
    // Silence about providers has its own value, which keeps it apart from an explicit "never".
    EXPECT_EQ(terms.providers, ProvidersTerm::NotSaid);
}

TEST(ContractRead, Refusals) {
    const std::string object =
        "\"contract\" is an object: exactness, max_cost, deadline_seconds, max_joules and providers, each optional "
        "[J070]";
    // Starts with a space because the cases put the quoted member name in front of it.
    const std::string members = " is no member of a contract: it takes exactness, max_cost, deadline_seconds, "
                                "max_joules and providers [J070]";
    const std::string words = "contract: exactness is one of bit-exact, exact, single, bounded, estimate, heuristic, "
                              "measured, simulated, any, not ";
    // Messages are compared whole. The "speed" case also has a bad exactness, yet the expected
    // text names just the unknown member, so that check wins over the value check. Names and words
    // are matched with their case, and refused values appear as JSON: a string keeps its quotes, 3
    // has none, and 0.0 keeps its fraction.
    const struct {
        const char* contract;
        std::string message;
    } cases[] = {
        {"[]", object},
        {R"("fast")", object},
        {R"({"speed": 1, "exactness": "fuzzy"})", "contract: \"speed\"" + members},
        {R"({"Exactness": "exact"})", "contract: \"Exactness\"" + members},
        {R"({"a\"b\n": 1})", "contract: \"a\\\"b\\n\"" + members},
        {R"({"exactness": "Exact"})", words + "\"Exact\" [J070]"},
        {R"({"exactness": "approximate"})", words + "\"approximate\" [J070]"},
        {R"({"exactness": 3})", words + "3 [J070]"},
        {R"({"max_cost": {"amount": ".5", "currency": "USD"}})", kCostShape + R"({"amount":".5","currency":"USD"} [J070])"},
        {R"({"max_cost": {"amount": 0.5, "currency": "USD"}})", kCostShape + R"({"amount":0.5,"currency":"USD"} [J070])"},
        {R"({"max_cost": "5"})", kCostShape + R"("5" [J070])"},
        {R"({"deadline_seconds": "10"})", "contract: deadline_seconds is a number above zero, not \"10\" [J070]"},
        {R"({"deadline_seconds": 0})", "contract: deadline_seconds is a number above zero, not 0 [J070]"},
        {R"({"deadline_seconds": -5})", "contract: deadline_seconds is a number above zero, not -5 [J070]"},
        {R"({"deadline_seconds": true})", "contract: deadline_seconds is a number above zero, not true [J070]"},
        {R"({"max_joules": 0.0})", "contract: max_joules is a number above zero, not 0.0 [J070]"},
        {R"({"providers": "Allowed"})", "contract: providers is never or allowed, not \"Allowed\" [J070]"},
        {R"({"providers": 1})", "contract: providers is never or allowed, not 1 [J070]"},
        // A character that shows as nothing, or as a space, is named, never quoted raw: a
        // right-to-left override would turn the rest of the message around.
        {R"({"exactness": "\u202eexact"})", words + "\"<right-to-left override U+202E>exact\" [J070]"},
        {R"({"providers": "never\u2800"})", "contract: providers is never or allowed, not \"never<braille pattern blank U+2800>\" [J070]"},
        {R"({"deadline_seconds": "\u00a010\ufeff"})",
         "contract: deadline_seconds is a number above zero, not \"<no-break space U+00A0>10<byte-order mark U+FEFF>\" [J070]"},
    };
    // EXPECT lets the loop go on after a mismatch, and the streamed contract text tells which case
    // failed.
    for (const auto& c : cases) EXPECT_EQ(refusal_of(c.contract), c.message) << c.contract;
}

TEST(ContractRead, MoneyCeilings) {
    // The length limit from both sides: 64 digits are accepted below and 65 are refused.
    const std::string sixty_four(64, '9');
    const std::string sixty_five(65, '9');
    // An accepted amount comes back as the same text. "007" keeps its zeros and "0.50" its last
    // zero, so nothing here may pass through a floating-point number.
    for (const std::string& amount : {std::string("0.50"), std::string("12"), std::string("007"), sixty_four}) {
        auto answer = read_terms(R"({"max_cost": {"amount": ")" + amount + R"(", "currency": "EUR"}})");
        ASSERT_TRUE(answer && answer->has_value()) << amount;
        EXPECT_EQ((*answer)->max_cost->amount, amount);
        EXPECT_EQ((*answer)->max_cost->currency, "EUR");
    }
    // A point needs digits on both sides, and signs, exponents, spaces, commas and the empty text
    // are refused.
    for (const std::string amount : {".5", "5.", "1.2.3", "-1", "1e3", " 1", "0,50", "", "+1"}) {
        const std::string cost = R"({"amount": ")" + amount + R"(", "currency": "USD"})";
        // The expected value is parsed and dumped again because the refusal shows compact JSON:
        // the spaces after the colons and the comma in the text built above are gone from the
        // message.
        EXPECT_EQ(refusal_of(R"({"max_cost": )" + cost + "}"),
                  kCostShape + Json::parse(cost).dump() + " [J070]")
            << amount;
    }
    // Checks that 65 digits are refused but leaves the wording open.
    EXPECT_NE(refusal_of(R"({"max_cost": {"amount": ")" + sixty_five + R"(", "currency": "USD"}})"), "(accepted)");
    // The cost object takes exactly amount and currency: a missing, empty or numeric currency is
    // refused, and so is an extra member beside two good ones.
    for (const char* cost : {R"({"amount": "1"})", R"({"amount": "1", "currency": ""})",
                             R"({"amount": "1", "currency": "USD", "at_least": true})", R"({"amount": "1", "currency": 5})"}) {
        EXPECT_EQ(refusal_of(R"({"max_cost": )" + std::string(cost) + "}"),
                  kCostShape + Json::parse(cost).dump() + " [J070]")
            << cost;
    }
}

TEST(ContractRead, AcceptedTerms) {
    for (const char* word : {"bit-exact", "exact", "estimate", "measured", "any", "simulated"}) {
        auto answer = read_terms(std::string(R"({"exactness": ")") + word + "\"}");
        ASSERT_TRUE(answer && answer->has_value()) << word;
        // One star opens the Result, the arrow reaches through the optional contract, and the
        // outer star opens the term. The word is kept as written, without being mapped to another
        // form.
        EXPECT_EQ(*(*answer)->exactness, word);
    }
    // A null term reads the same as one left out, so neither of these is refused for its type.
    auto null_exactness = read_terms(R"({"exactness": null, "max_cost": null})");
    ASSERT_TRUE(null_exactness && null_exactness->has_value());
    EXPECT_FALSE((*null_exactness)->exactness || (*null_exactness)->max_cost);

    auto times = read_terms(R"({"deadline_seconds": 10, "max_joules": 0.25, "providers": "allowed"})");
    ASSERT_TRUE(times && times->has_value());
    // The JSON integer 10 is taken as the double 10.0, so whole and fractional limits are both
    // valid input.
    EXPECT_EQ(*(*times)->deadline_seconds, 10.0);
    EXPECT_EQ(*(*times)->max_joules, 0.25);
    EXPECT_EQ((*times)->providers, ProvidersTerm::Allowed);
    auto never = read_terms(R"({"providers": "never"})");
    ASSERT_TRUE(never && never->has_value());
    EXPECT_EQ((*never)->providers, ProvidersTerm::Never);
}

TEST(ContractHelpers, MoneyText) {
    // The second argument is the text to use when there is no ceiling. It is returned unchanged,
    // even when empty, and plays no part when a ceiling is given.
    EXPECT_EQ(vop::planner::money_text(vop::planner::MoneyCeiling{"0.50", "USD"}, ""), "0.50 USD");
    EXPECT_EQ(vop::planner::money_text(std::nullopt, ""), "");
    EXPECT_EQ(vop::planner::money_text(std::nullopt, "no ceiling"), "no ceiling");
}

TEST(ContractHelpers, DecimalAmount) {
    // The same form rules as for max_cost: a good text is returned unchanged, with 64 characters
    // still accepted.
    for (const std::string& text : {std::string("007"), std::string("0.50"), std::string(64, '1')}) {
        EXPECT_EQ(vop::planner::decimal_amount(text), text) << text;
    }
    for (const std::string& text : {std::string(""), std::string("."), std::string(".5"), std::string("5."),
                                    std::string("1,5"), std::string("+1"), std::string(65, '1')}) {
        EXPECT_FALSE(vop::planner::decimal_amount(text)) << text;
    }
    // A null is answered with no amount, so a caller can pass on a value that is not text.
    EXPECT_FALSE(vop::planner::decimal_amount(nullptr));
}

TEST(ContractHelpers, ProvenanceClass) {
    // "simulator" and "emulator" may carry a suffix after a colon, while "silicon" must stand
    // alone, so "silicon:falcon" has no class. "simulators" shows that a shared beginning without
    // the colon is not enough, and "Silicon" that case counts.
    const struct {
        const char* text;
        std::optional<std::string> expected;
    } cases[] = {
        {"silicon", "measured"},          {"silicon:falcon", std::nullopt}, {"simulator", "simulated"},
        {"emulator", "simulated"},        {"simulator:aer", "simulated"},   {"emulator:h1", "simulated"},
        {"simulators", std::nullopt},     {"", std::nullopt},               {"Silicon", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(vop::planner::provenance_class(c.text), c.expected) << c.text;
}

}  // namespace contract_tests
