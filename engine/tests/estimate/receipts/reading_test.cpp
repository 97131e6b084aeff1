/*
 * Checks that a resource receipt written as JSON can be read back, and that the reader refuses
 * malformed variants. Real receipts are made by running a small program through the estimator,
 * pairing the run with its clock and signing the chosen job. The tests then turn a receipt into a
 * JSON value, change one thing in a copy, and look at whether it still reads.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "estimate/receipts/reading.hpp"
#include "json/json_write.hpp"
#include "receipt/did_key.hpp"

namespace {

using vop::estimate::read_resource_receipt;
using vop::estimate::ResourceReceipt;
using Json = nlohmann::ordered_json;

ResourceReceipt made(const Json& request) {
    std::array<std::uint8_t, 32> seed{};
    // A fixed seed gives the same key on each run, so a failure can be repeated.
    seed.fill(3);
    const auto key = vop::signing_key_from_seed(seed);
    auto run = vop::estimate::run_estimate(request);
    // An ASSERT returns without a value and would not compile in a function that returns a
    // receipt, so failures here are recorded without stopping the helper.
    EXPECT_TRUE(run.ok()) << run.error();
    // The run is moved into the pairing, so from here on it is reached through paired->run.
    auto paired = vop::estimate::run_with_clock(request, std::move(*run));
    const auto job = vop::estimate::clocked_job(*paired, paired->run.chosen);
    auto receipt = vop::estimate::make_resource_receipt(key, vop::did_key_text(key.public_key), job, std::nullopt);
    EXPECT_TRUE(receipt.ok());
    return std::move(*receipt);
}

// The T gate is what makes this estimate need a factory, which the factory edits below depend on.
const Json with_factory = {{"qasm", "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nt q[0];\ncx q[0], q[1];\nmeasure q;\n"},
                           {"qubit", "ns-e3"},
                           {"calibration", "assumed"}};
// The Toffoli gives the reaction clock something to time; the 10 µs asked for are 10000 ns.
const Json reaction = {{"qasm", "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[3] q;\nccx q[0], q[1], q[2];\nmeasure q;\n"},
                       {"calibration", "assumed"},
                       {"clock", {{"reaction_us", 10}}}};

// Shows just whether the value was accepted; tests that need the contents call the reader
// themselves.
bool reads(const Json& value) { return read_resource_receipt(value).has_value(); }

TEST(EstimateReceiptReading, ReadingAndWritingGiveBackTheSameText) {
    for (const Json* request : {&with_factory, &reaction}) {
        const ResourceReceipt r = made(*request);
        const std::string text = vop::resource_receipt(r);
        const auto back = read_resource_receipt(vop::estimate::receipt_json_value(r));
        ASSERT_TRUE(back.has_value());
        // Comparing the rewritten text covers the members that are written, without listing them
        // here. The receipt id must survive too, since a child receipt points to its parent by
        // that id.
        EXPECT_EQ(vop::resource_receipt(*back), text);
        EXPECT_EQ(vop::resource_receipt_id(*back), vop::resource_receipt_id(r));
    }
    const ResourceReceipt r = made(with_factory);
    // This stops the test before the next line dereferences a factory that is not there.
    ASSERT_TRUE(r.factory.has_value());
    EXPECT_EQ(read_resource_receipt(vop::estimate::receipt_json_value(r))->factory->rounds.size(), r.factory->rounds.size());
}

TEST(EstimateReceiptReading, TheClockIsCheckedAgainstTheEstimate) {
    const Json clocked = vop::estimate::receipt_json_value(made(reaction));
    ASSERT_TRUE(clocked.contains("clock"));
    EXPECT_TRUE(reads(clocked));
    Json without = clocked;
    // A receipt estimated under the reaction clock cannot drop its clock and pass for one on the
    // step clock.
    without.erase("clock");
    EXPECT_FALSE(reads(without));
    Json fourth = clocked;
    // An extra member is refused inside the clock, whereas some additions elsewhere in the receipt
    // are ignored.
    fourth["clock"]["more"] = 1;
    EXPECT_FALSE(reads(fourth));
    Json text_seconds = clocked;
    text_seconds["clock"]["tick_time_s"] = "1";
    EXPECT_FALSE(reads(text_seconds));
    Json other_seconds = clocked;
    // The time in seconds must be a number, but its value is not compared with anything: 123 s
    // still reads. The exact tick is carried by the bits member.
    other_seconds["clock"]["tick_time_s"] = 123.0;
    EXPECT_TRUE(reads(other_seconds));
    Json other_tick = clocked;
    // These digits are well formed and spell the double 1.0, but this receipt's tick is not 1 ns,
    // so the value is refused rather than its spelling.
    other_tick["clock"]["tick_time_ns_bits"] = "3ff0000000000000";
    EXPECT_FALSE(reads(other_tick));

    const Json plain = vop::estimate::receipt_json_value(made(with_factory));
    ASSERT_FALSE(plain.contains("clock"));
    Json given = plain;
    // The reverse also fails: a valid clock cannot be attached to an estimate made without one.
    given["clock"] = clocked["clock"];
    EXPECT_FALSE(reads(given));
}

TEST(EstimateReceiptReading, EncodingsAreStrict) {
    const Json good = vop::estimate::receipt_json_value(made(with_factory));
    ASSERT_TRUE(reads(good));
    struct Edit {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers and the table
        // needs no std::function.
        void (*apply)(Json&);
    };
    // Each edit breaks one rule of form. Upper-case digits would spell the same number, yet are
    // refused so that a value has one spelling; 4294967296 is 2^32, one more than 32 bits can
    // hold; 2.0 is whole but is held as a floating-point number. A factory may be null, but its
    // key has to be present.
    const Edit edits[] = {
        {"upper-case bits", [](Json& v) { v["estimate"]["step_ns_bits"] = "3FF0000000000000"; }},
        {"15-digit bits", [](Json& v) { v["estimate"]["runtime_ns_bits"] = "3ff000000000000"; }},
        {"upper-case bits in a round", [](Json& v) { v["estimate"]["factory"]["rounds"][0]["failure_bits"] = "3FF0000000000000"; }},
        {"upper-case budget bits", [](Json& v) { v["estimate"]["budget_bits"][0] = "3FF0000000000000"; }},
        {"a distance past 32 bits", [](Json& v) { v["estimate"]["distance"] = 4294967296ull; }},
        {"a round distance past 32 bits", [](Json& v) { v["estimate"]["factory"]["rounds"][0]["distance"] = 4294967296ull; }},
        {"a count with a fraction", [](Json& v) { v["estimate"]["steps"] = 2.0; }},
        {"a negative count", [](Json& v) { v["joules_micro"] = -1; }},
        {"another kind", [](Json& v) { v["kind"] = "resource"; }},
        {"an upper-case hash", [](Json& v) {
             std::string h = v["job_hash"].get<std::string>();
             for (char& c : h) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             v["job_hash"] = h;
         }},
        {"a short signature", [](Json& v) { v["sig"] = v["sig"].get<std::string>().substr(2); }},
        {"two budget shares", [](Json& v) { v["estimate"]["budget_bits"].erase(2); }},
        {"no isa", [](Json& v) { v["estimate"].erase("isa"); }},
        {"no factory member", [](Json& v) { v["estimate"].erase("factory"); }},
        {"a round of another kind", [](Json& v) { v["estimate"]["factory"]["rounds"][0]["kind"] = "other"; }},
        {"synthesizes as a number", [](Json& v) { v["estimate"]["isa"]["synthesizes"] = 0; }},
        {"a bad parent", [](Json& v) { v["parent_receipt_hash"] = "ab"; }},
    };
    for (const Edit& e : edits) {
        // A fresh copy for each edit keeps one fault from hiding another.
        Json v = good;
        e.apply(v);
        EXPECT_FALSE(reads(v)) << e.what;
    }
    // More budget shares are ignored; a null parent reads as an absent one; unread members stay unread.
    Json more = good;
    more["estimate"]["budget_bits"].push_back("zz");
    EXPECT_TRUE(reads(more));
    Json absent = good;
    absent.erase("parent_receipt_hash");
    EXPECT_TRUE(reads(absent));
    EXPECT_FALSE(read_resource_receipt(absent)->parent_receipt_hash.has_value());
    Json numbered = good;
    // A parent of the wrong type is dropped and the receipt still reads, unlike the malformed text
    // "ab" above, which is refused.
    numbered["parent_receipt_hash"] = 5;
    EXPECT_FALSE(read_resource_receipt(numbered)->parent_receipt_hash.has_value());
    Json unread = good;
    unread["receipt_hash"] = "x";
    unread["estimate"]["runtime_s"] = "x";
    EXPECT_TRUE(reads(unread));
    Json empty_rounds = good;
    // A factory with no rounds stays a factory; it does not turn into a missing one.
    empty_rounds["estimate"]["factory"]["rounds"] = Json::array();
    const auto none = read_resource_receipt(empty_rounds);
    ASSERT_TRUE(none.has_value());
    ASSERT_TRUE(none->factory.has_value());
    EXPECT_TRUE(none->factory->rounds.empty());
}

}  // namespace
