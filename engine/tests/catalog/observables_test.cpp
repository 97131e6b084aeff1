// Observables and amplitude requests, element by element.
#include <gtest/gtest.h>

#include "catalog/catalog.hpp"
#include "sim/statevector/readouts.hpp"

namespace {

using namespace vop::run;

// On a refusal this records the error and returns an empty observable, so the comparisons that
// follow fail without reading a value that is not there.
Observable read_ok(const char* json, std::uint32_t n) {
    auto observable = read_observable(vop::Json::parse(json), n);
    EXPECT_TRUE(observable.ok()) << json << ": " << (observable.ok() ? "" : observable.error());
    return observable.ok() ? observable.value() : Observable{};
}

// The two coefficients multiply: -2 in the text times 0.25 in "coeff" gives -0.5. An identity
// factor is dropped, so "I0" and blank text both leave no factors, and the wide space U+3000
// separates factors as a plain one does.
TEST(ReadObservable, Forms) {
    struct Case {
        const char* json;
        double coefficient;
        std::vector<PauliFactor> factors;
    } cases[] = {
        {R"("Z0 Z1")", 1.0, {{0, 'Z'}, {1, 'Z'}}},
        {R"("z0 x1")", 1.0, {{0, 'Z'}, {1, 'X'}}},
        {R"("0.5 Z0")", 0.5, {{0, 'Z'}}},
        {R"({"pauli": "-2 X1", "coeff": 0.25})", -0.5, {{1, 'X'}}},
        {R"("")", 1.0, {}},
        {R"("   ")", 1.0, {}},
        {R"({"pauli": "", "coeff": 3})", 3.0, {}},
        {R"("Z+3")", 1.0, {{3, 'Z'}}},
        {R"("I0")", 1.0, {}},
        {R"({"pauli": "Z0", "coeff": null})", 1.0, {{0, 'Z'}}},
        {"\"X0\u3000Y1\"", 1.0, {{0, 'X'}, {1, 'Y'}}},
    };
    for (const Case& c : cases) {
        // Four qubits, so that the index 3 in "Z+3" is in range.
        const Observable o = read_ok(c.json, 4);
        EXPECT_EQ(o.coefficient, c.coefficient) << c.json;
        EXPECT_EQ(o.factors, c.factors) << c.json;
    }
    // The text stays as written, its own -2 included; "coeff" goes only into the coefficient.
    EXPECT_EQ(read_ok(R"({"pauli": "-2 X1", "coeff": 0.25})", 2).text, "-2 X1");
}

// A number counts as a coefficient only at the front, so "Z0 0.5" fails on its second word. The
// index 4294967296 is 2^32, one past what 32 bits hold, and must be refused instead of wrapping
// round to qubit 0.
TEST(ReadObservable, Refusals) {
    struct Case {
        const char* json;
        std::uint32_t n;
        const char* message;
    } cases[] = {
        {R"("Z0 0.5")", 2, "0.5: a Pauli factor is X, Y, Z or I and a qubit, like Z3"},
        {R"("Z")", 2, "Z: no qubit index"},
        {R"("Z-1")", 2, "Z-1: no qubit index"},
        {R"("Z4294967296")", 2, "Z4294967296: no qubit index"},
        {R"("Z2")", 2, "Z2: qubit 2 of a 2-qubit program"},
        {R"("Z0 X0")", 2, "Z0 X0: qubit 0 named twice"},
        {R"({"coeff": 2})", 2, "an observable object needs \"pauli\""},
        // A coefficient of another kind than a number is refused, not run as 1.
        {R"({"pauli": "Z0", "coeff": "2"})", 2, "an observable's \"coeff\" is a number such as 0.5, not \"2\""},
        {R"({"pauli": "Z0", "coeff": [2]})", 2, "an observable's \"coeff\" is a number such as 0.5, not [2]"},
        {R"({"pauli": "Z0", "coeff": true})", 2, "an observable's \"coeff\" is a number such as 0.5, not true"},
        {"3", 2, "an observable is a string like \"Z0 Z1\" or {\"pauli\": ..., \"coeff\": ...}"},
    };
    for (const Case& c : cases) {
        auto observable = read_observable(vop::Json::parse(c.json), c.n);
        ASSERT_FALSE(observable.ok()) << c.json;
        EXPECT_EQ(observable.error(), c.message);
    }
}

TEST(ReadAmplitudes, BitStrings) {
    EXPECT_EQ(read_amplitude_request(vop::Json("101"), 3).value(), "101");
    // One string is too short and the other has the right length but a wrong character; both get
    // the same message.
    for (const char* bits : {"10", "10x"}) {
        EXPECT_EQ(read_amplitude_request(vop::Json(bits), 3).error(),
                  std::string(bits) + ": an amplitude's bit string has one 0 or 1 per qubit (3), qubit 2 first");
    }
    EXPECT_EQ(read_amplitude_request(vop::Json(5), 3).error(), "an amplitude is a bit string");
    // Two of the three entries are too short, and the message names the first of them: one bad
    // entry refuses the whole list.
    EXPECT_EQ(read_amplitude_requests(vop::Json::parse(R"(["01", "1", "0"])"), 2).error(),
              "1: an amplitude's bit string has one 0 or 1 per qubit (2), qubit 1 first");
}

}  // namespace
