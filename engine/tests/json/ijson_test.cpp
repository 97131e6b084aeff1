/*
 * Runs literal texts through a strict JSON reader and its UTF-8 helpers, and checks what is
 * refused, where, and what is kept. The table in cases() pairs each text with a refusal word and a
 * zero-based byte position, or with null when it must read. Other tests look at the value tree,
 * start the lower-level value and string readers in the middle of a text through a reader that
 * carries the position, and round-trip code points. The last test moves each kind of stop through
 * short and long strings, since block-wise reading can go wrong at particular offsets only.
 */
#include "json/ijson.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utf8.hpp"

namespace {

using vop::IjsonKind;
using vop::IjsonValue;

// The defaults let a row that must read stop after its null word; the position is compared only
// when a refusal is expected.
struct IjsonCase {
    std::string text;
    const char* word;  // null: the text reads
    std::uint64_t position = 0;
    bool allow_noncharacters = false;
};

std::string repeat(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

// 2^1024 - 2^970 written out: the least magnitude that rounds to infinity.
const std::string kBound =
    "17976931348623158079372897140530341507993413271003782693617377898044496829276475094664901797"
    "75872070963302864166928879109465555478519404026306574886715058206819089020007083836762738548"
    "45817711531764475730270069855571366959622842914819860834936475292719074168444365510704342711"
    "559699508093042880177904174497792";

// An object of members "k0" .. "k<count - 1>" followed by one named `last`, and where that
// last name's quote stands.
std::pair<std::string, std::uint64_t> object_ending_with(int count, const std::string& last) {
    // With 8 members and \"k0\" as the last, each member such as \"k0\":0, takes 7 bytes, so the
    // repeated name's quote stands at 1 + 8 × 7 = 57.
    std::string text = "{";
    for (int i = 0; i < count; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    // Must be taken before the last name is appended; a duplicate is reported at the opening quote
    // of its second appearance.
    const std::uint64_t quote = text.size();
    text += "\"" + last + "\":true}";
    return {text, quote};
}

std::vector<IjsonCase> cases() {
    // Lowering the final digit from 2 to 1 gives the integer just under the bound, which still
    // rounds to the largest finite double. The pair shows that the range decision uses all 309
    // digits and not a shortened prefix.
    std::string below = kBound;
    below.back() = '1';
    // One repeats the first name of a small object, the other a name from the middle of a larger
    // one, so duplicates must be found wherever they stand and at either size.
    const auto [after_eight, quote_eight] = object_ending_with(8, "k0");
    const auto [after_twenty, quote_twenty] = object_ending_with(20, "k13");
    // Positions follow the cause. The 128th open container is the one refused: 127 openings of 5
    // bytes put it at 635, and in the mixed row it is the brace at 63 × 6 + 1 = 379. A lone
    // surrogate is reported at its backslash, bad hex digits at the first digit after the u. A
    // number ends where its grammar does, so 01 alone leaves trailing text, while inside an array
    // the same digit is a syntax error. Names differing only by a NUL are distinct, so comparison
    // must use their full length.
    return {
        {after_eight, "duplicate member", quote_eight},
        {after_twenty, "duplicate member", quote_twenty},
        {object_ending_with(8, "k8").first, nullptr},
        {object_ending_with(40, "k").first, nullptr},
        // Duplicate names, decided on decoded names before the colon is looked at.
        {R"({"a":1,"a":2})", "duplicate member", 7},
        {R"({"a":1,"\u0061":2})", "duplicate member", 7},
        {R"({"a":1,"a" 2})", "duplicate member", 7},
        {R"({"b":1,"a":2,"b":3})", "duplicate member", 13},
        {R"({"a":{"a":1},"b":[{"a":1},{"a":2}]})", nullptr},
        {R"({"":1,"\u0000":2,"a\u0000":3,"a":4})", nullptr},
        // Nesting.
        {repeat("[", 127) + repeat("]", 127), nullptr},
        {repeat("[", 128) + repeat("]", 128), "depth", 127},
        {repeat("{\"a\":", 127) + "1" + repeat("}", 127), nullptr},
        {repeat("{\"a\":", 127) + "[]" + repeat("}", 127), "depth", 635},
        {repeat("[{\"k\":", 64) + "0", "depth", 63 * 6 + 1},
        // Number range.
        {"1e308", nullptr},
        {"1.7976931348623157e308", nullptr},
        {"1.7976931348623158e308", nullptr},
        {"1.7976931348623159e308", "number range", 0},
        {"1e309", "number range", 0},
        {"-1e400", "number range", 0},
        {"[0, -1e400]", "number range", 4},
        {"1e-400", nullptr},
        {"1e-9999999999999999999", nullptr},
        {"0e9999999999999999999", nullptr},
        {"0.000e+99999999999999999999999", nullptr},
        {"1e9999999999999999999", "number range", 0},
        {"1e999999999999999999", "number range", 0},  // 18 digits: a plain exponent
        {"1e0000000000000000000000308", nullptr},
        {kBound, "number range", 0},
        {below, nullptr},
        {"-" + kBound + ".0000", "number range", 0},
        {below + ".99999", nullptr},
        {"0.00" + kBound + "e311", "number range", 0},
        {"17976931348623158e292", nullptr},
        {"0.1797693134862315808e309", "number range", 0},
        {"123456789012345678901234567890", nullptr},
        {"-0", nullptr},
        // Number grammar.
        {"[01]", "syntax", 2},
        {"[1,]", "syntax", 3},
        {"-", "syntax", 1},
        {"1.", "syntax", 2},
        {"1e+", "syntax", 3},
        {"1.e5", "syntax", 2},
        {"-a", "syntax", 1},
        {".5", "syntax", 0},
        {"+1", "syntax", 0},
        {"01", "trailing text", 1},
        {"-01", "trailing text", 2},
        {"1e5.5", "trailing text", 3},
        // Escapes and surrogates.
        {R"("\ud800")", "surrogate", 1},
        {R"("\ud800\u0041")", "surrogate", 1},
        {R"("\udc00")", "surrogate", 1},
        {R"("ab\ud800\ud800")", "surrogate", 3},
        {R"("\ud800)", "surrogate", 1},
        {R"("\ud800\u12")", "syntax", 9},
        {R"("\ud800\n")", "surrogate", 1},
        {R"("\ud83d\ude00")", nullptr},
        {R"("\u12")", "syntax", 3},
        {R"("\u12G4")", "syntax", 3},
        {R"("\x")", "syntax", 1},
        {"\"\\", "syntax", 2},
        {R"("\u0000")", nullptr},
        // Noncharacters, escaped or raw, unless allowed.
        {R"("\ufdd0")", "noncharacter", 1},
        {R"("\ufdd0")", nullptr, 0, true},
        {R"("x\udbff\udfff")", "noncharacter", 2},
        {R"("x\udbff\udfff")", nullptr, 0, true},
        {R"("\uFFFE")", "noncharacter", 1},
        {R"("\ufdcf\ufdf0")", nullptr},
        {"\"a\xEF\xBF\xBF\"", "noncharacter", 2},
        {"\"a\xEF\xBF\xBF\"", nullptr, 0, true},
        {"\"\xF0\x9F\xBF\xBE\"", "noncharacter", 1},  // U+1FFFE
        {"\"\xEF\xB7\x90\"", "noncharacter", 1},      // U+FDD0
        {"\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"", nullptr},
        // Raw characters in strings.
        {"\"a\tb\"", "syntax", 2},
        {"\"\x1f\"", "syntax", 1},
        {"\"\x7f\"", nullptr},
        {"\"abc", "syntax", 4},
        {"\"\xC0\xAF\"", "syntax", 1},  // not UTF-8: refused where it stands
        {"\"\xE2\x82\"", "syntax", 1},
        // Whitespace and the document's edges.
        {"\xEF\xBB\xBF{}", "syntax", 0},
        {"", "syntax", 0},
        {" \t\r\n", "syntax", 4},
        {"\f1", "syntax", 0},
        {"1\v", "trailing text", 1},
        {" \n1\t\r ", nullptr},
        {"1 2", "trailing text", 2},
        // Literals.
        {"tru", "syntax", 0},
        {"truex", "trailing text", 4},
        {"falsy", "syntax", 0},
        {"nul", "syntax", 0},
        {"[truex]", "syntax", 5},
        {"[true,false,null]", nullptr},
        // Containers.
        {"[1 2]", "syntax", 3},
        {"[", "syntax", 1},
        {"[1", "syntax", 2},
        {"]", "syntax", 0},
        {"[,1]", "syntax", 1},
        {R"({"a")", "syntax", 4},
        {R"({"a":1)", "syntax", 6},
        {R"({"a":1,})", "syntax", 7},
        {R"({"a" 1})", "syntax", 5},
        {"{,}", "syntax", 1},
        {"{1:2}", "syntax", 1},
        {"{", "syntax", 1},
        {R"({"a":})", "syntax", 5},
        {R"({"a":1;"b":2})", "syntax", 6},
        {" [ ] ", nullptr},
        {" { } ", nullptr},
    };
}

TEST(IjsonRead, RefusesAndAcceptsWhereItShould) {
    for (const IjsonCase& c : cases()) {
        const vop::IjsonResult r = vop::ijson_read_document(c.text, c.allow_noncharacters);
        // Keeps the deeply nested rows and the 309-digit numbers from filling the log.
        const std::string shown = c.text.size() > 60 ? c.text.substr(0, 60) + "..." : c.text;
        if (c.word == nullptr) {
            // The streamed part is evaluated only when the expectation fails, so error() is not
            // asked of a result that read well.
            EXPECT_TRUE(r.ok()) << shown << ": " << r.error().message << " at " << r.error().position;
        } else if (r.ok()) {
            // Handled before the comparisons below, because a result that read well has no error
            // to look at.
            ADD_FAILURE() << shown << " was read; expected " << c.word;
        } else {
            EXPECT_EQ(r.error().message, c.word) << shown;
            EXPECT_EQ(r.error().position, c.position) << shown;
        }
    }
}

// Numbers must keep their spelling, strings must come out decoded, and members must stay in the
// order written. One document covers all three.
TEST(IjsonRead, KeepsWhatWasWritten) {
    const std::string text =
        R"( {"n":[-0, 1.50E+10, 123456789012345678901234567890, 0e-0],)"
        R"("s":"a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00\u0000z","t":true,"f":false,"z":null,)"
        R"("o":{"y":1,"x":2},"\u0061b":[]} )";
    const vop::IjsonResult r = vop::ijson_read_document(text, false);
    ASSERT_TRUE(r.ok()) << r.error().message << " at " << r.error().position;
    const IjsonValue& v = r.value();
    ASSERT_EQ(v.kind, IjsonKind::object);
    std::vector<std::string> names;
    for (const auto& m : v.members) names.push_back(m.name);
    EXPECT_EQ(names, (std::vector<std::string>{"n", "s", "t", "f", "z", "o", "ab"}));

    const IjsonValue* n = v.find("n");
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(n->kind, IjsonKind::array);
    std::vector<std::string> numbers;
    for (const auto& item : n->items) {
        EXPECT_EQ(item.kind, IjsonKind::number);
        numbers.push_back(item.text);
    }
    // Passing through a double would lose the sign and exponent spelling, the trailing zero of
    // 1.50 and the last digits of the 30-digit integer.
    EXPECT_EQ(numbers, (std::vector<std::string>{"-0", "1.50E+10", "123456789012345678901234567890", "0e-0"}));

    const IjsonValue* s = v.find("s");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, IjsonKind::string);
    // The length is given because the text holds a NUL, where a plain literal would end. It is 9
    // single bytes, 2 for U+00E9, 4 for U+1F600, the NUL and the z: 17.
    EXPECT_EQ(s->text, std::string("a\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80\0z", 17));

    EXPECT_EQ(v.find("t")->kind, IjsonKind::boolean);
    EXPECT_TRUE(v.find("t")->boolean);
    EXPECT_FALSE(v.find("f")->boolean);
    EXPECT_EQ(v.find("z")->kind, IjsonKind::null);
    const IjsonValue* o = v.find("o");
    ASSERT_EQ(o->members.size(), 2u);
    // y before x shows that nested members are not sorted either.
    EXPECT_EQ(o->members[0].name, "y");
    EXPECT_EQ(o->members[1].name, "x");
    EXPECT_EQ(v.find("ab")->kind, IjsonKind::array);
    EXPECT_EQ(v.find("missing"), nullptr);
    // Asking an array for a member gives null just as a missing name does, so callers need not
    // check the kind first.
    EXPECT_EQ(n->find("n"), nullptr);
    // Pins the number behind the kind; inserting or moving a kind before it fails here.
    EXPECT_EQ(static_cast<int>(IjsonKind::object), 5);

    // An allowed noncharacter is taken into the string.
    const vop::IjsonResult allowed = vop::ijson_read_document(R"("\udbff\udfff")", true);
    ASSERT_TRUE(allowed.ok());
    // The pair joins to 0x10000 + (0x3FF << 10) + 0x3FF = U+10FFFF, four bytes in UTF-8.
    EXPECT_EQ(allowed.value().text, "\xF4\x8F\xBF\xBF");
}

TEST(IjsonRead, ValueAndStringStartExactlyAtThePosition) {
    vop::IjsonReader reader{" 1", 0, false};
    // Unlike the document reader, this one does not skip leading whitespace; the caller must place
    // the position on the value's first byte. The second argument is the number of containers
    // already open.
    vop::IjsonResult r = vop::ijson_read_value(reader, 0);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "syntax");
    EXPECT_EQ(r.error().position, 0u);

    reader = {"[1,\"ab\"]tail", 0, false};
    r = vop::ijson_read_value(reader, 0);
    ASSERT_TRUE(r.ok());
    // The array takes 8 bytes, and reading stops right behind it without judging the tail that
    // follows.
    EXPECT_EQ(reader.position, 8u);
    EXPECT_EQ(r.value().items.size(), 2u);

    reader = {"[[0]]", 0, false};
    // With 126 already open, the outer array is the 127th and still allowed; the inner one at
    // offset 1 is refused.
    r = vop::ijson_read_value(reader, 126);  // the inner array would be the 128th
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "depth");
    EXPECT_EQ(r.error().position, 1u);

    // Reading starts at the quote at offset 1. The decoded text is appended to what the string
    // already holds, so a caller wanting only the new text must clear it first. The closing quote
    // is at 9, which leaves the position at 10, on the colon.
    reader = {"x\"a\\u00e9\":", 1, false};
    std::string name = "k:";
    vop::IjsonError error;
    ASSERT_TRUE(vop::ijson_read_string(reader, name, error));
    EXPECT_EQ(name, "k:a\xC3\xA9");
    EXPECT_EQ(reader.position, 10u);

    reader = {"abc", 0, false};
    // The position has to be on an opening quote; any other byte there is a syntax error.
    EXPECT_FALSE(vop::ijson_read_string(reader, name, error));
    EXPECT_EQ(error.message, "syntax");
}

TEST(Utf8, StrictDecoding) {
    struct U {
        std::string bytes;
        std::optional<std::size_t> first_invalid;
    };
    // The offset names the start of the bad sequence, not the byte that spoils it: in E2 28 A1 the
    // fault shows at the second byte, but the answer is 0. Noncharacters such as U+FFFF are valid
    // here; refusing them is the JSON reader's choice.
    const std::vector<U> cases = {
        {"", std::nullopt},
        {"plain ascii text, long enough for words", std::nullopt},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\xEF\xBF\xBF", std::nullopt},
        {"abc\x80", 3},                        // a lone continuation byte
        {"\xC0\xAF", 0},                       // overlong
        {"\xC1\xBF", 0},
        {"\xE0\x9F\xBF", 0},                   // overlong three-byte form
        {"ok\xED\xA0\x80", 2},                 // a surrogate
        {"\xF4\x90\x80\x80", 0},               // past U+10FFFF
        {"\xF5\x80\x80\x80", 0},
        {"\xF8\x88\x80\x80\x80", 0},
        {"0123456789\xE2\x82", 10},            // cut short
        {"\xE2\x28\xA1", 0},
    };
    for (const U& c : cases) {
        EXPECT_EQ(vop::utf8_first_invalid(c.bytes), c.first_invalid) << c.bytes;
        // The yes-or-no form must agree with the position form on each row.
        EXPECT_EQ(vop::utf8_valid(c.bytes), !c.first_invalid.has_value());
    }
    // The values lie on both sides of each change in encoded length: 7F and 80, 7FF and 800, FFFF
    // and 10000, plus both ends of the range. Decoding must consume exactly the bytes that were
    // appended.
    for (char32_t code : {U'\0', U'\x7f', U'\x80', U'\x7ff', U'\x800', U'\xffff', U'\x10000', U'\x10ffff'}) {
        std::string out;
        vop::utf8_append(out, code);
        char32_t back = 0;
        EXPECT_EQ(vop::utf8_decode(out, 0, back), out.size());
        EXPECT_EQ(back, code);
    }
}

}  // namespace

// Strings are read a block of bytes at a time: each kind of stop (escapes, a quote after a run
// of backslashes, a character beyond ASCII, a raw control byte, the text's end) is put at every
// offset of a short and of a long string, the decoded text built beside it as the oracle.
TEST(IjsonRead, StringStopsAtEveryOffset) {
    struct Stop {
        std::string written;  // as it stands in the JSON text
        std::string decoded;  // empty with `refused` for a byte the reader must refuse
        bool refused = false;
    };
    // The runs of backslashes test parity: after three, the quote is escaped and belongs to the
    // string, while four decode to two and escape nothing that follows. A reader looking only at
    // the byte before a quote would confuse such cases.
    const std::vector<Stop> stops = {
        {"\\n", "\n"},         {"\\\"", "\""},         {"\\\\", "\\"},         {"\\\\\\\"", "\\\""},
        {"\\\\\\\\", "\\\\"},  {"\xC3\xA9", "\xC3\xA9"}, {"\\u0041", "A"},       {"\x7F", "\x7F"},
        {"\x1F", "", true},    {"\t", "", true},
    };
    for (const std::size_t length : {std::size_t{40}, std::size_t{5000}}) {
        // With the length of 40, the last offset puts the stop directly before the closing quote.
        for (std::size_t at = 0; at <= 40; ++at) {
            // Must stay a reference into the vector, since the stop's index in the message is
            // found by subtracting addresses.
            for (const Stop& stop : stops) {
                std::string plain;
                // Steps of 7 through 26 letters visit each letter before repeating (a, h, o, v, c
                // for offset 0), so a lost, doubled or shifted byte shows in the comparison. No
                // filler letter is itself a stop.
                for (std::size_t i = 0; i < length; ++i) plain.push_back(static_cast<char>('a' + (i * 7 + at) % 26));
                const std::string text = "\"" + plain.substr(0, at) + stop.written + plain.substr(at) + "\"";
                const vop::IjsonResult r = vop::ijson_read_document(text, false);
                const std::string shown = "stop " + std::to_string(&stop - stops.data()) + " at " + std::to_string(at) +
                                          " of " + std::to_string(length);
                if (stop.refused) {
                    ASSERT_FALSE(r.ok()) << shown;
                    EXPECT_EQ(r.error().message, "syntax") << shown;
                    // The 1 is for the opening quote in front of the filler.
                    EXPECT_EQ(r.error().position, at + 1) << shown;
                    continue;
                }
                ASSERT_TRUE(r.ok()) << shown << ": " << r.error().message << " at " << r.error().position;
                EXPECT_EQ(r.value().text, plain.substr(0, at) + stop.decoded + plain.substr(at)) << shown;
            }
            // Unterminated, ending just after a backslash-escaped quote: refused at the end.
            const std::string open = "\"" + std::string(at, 'x') + "\\\"";
            const vop::IjsonResult r = vop::ijson_read_document(open, false);
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().message, "syntax");
            EXPECT_EQ(r.error().position, open.size());
        }
    }
}
