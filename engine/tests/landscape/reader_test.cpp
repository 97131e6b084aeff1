// The lumML reader: statements, their refusals with lines, the run line and pair lints.
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <cstdio>

#include "core/utf8.hpp"

#include "landscape_support.hpp"

namespace vop::landscape {
namespace {

using testing::must_read;

struct Refusal {
    std::string text;
    std::optional<std::uint64_t> line;
    std::string message;
};

TEST(LandscapeReader, Refusals) {
    const std::string v = "vars 3\n";
    const std::vector<Refusal> cases = {
        {"agree 0 1\nvars 3\nsolve\n", 1, "`agree` comes before `vars N`."},
        {"cost 1\n", 1, "`cost` comes before `vars N`."},
        {"vars 2\nagree 0 1\nsolve\ncost 1\n", 4, "A statement comes after the run line, which must be last."},
        {v + "agre 0 1\n", 2, "`agre` is not a statement lumML knows. Did you mean `agree`?"},
        {v + "minimise\n", 2, "`minimise` is not a statement lumML knows. Did you mean `minimize`?"},
        {v + "cole 0 1\n", 2, "`cole` is not a statement lumML knows. Did you mean `couple`?"},
        {v + "xyzzy\n", 2, "`xyzzy` is not a statement lumML knows."},
        {"VARS 3\n", 1, "`VARS` is not a statement lumML knows."},
        {v + "vars 3\n", 2, "`vars` is already declared."},
        {"vars\n", 1, "`vars` takes one whole number."},
        {"vars 3 4\n", 1, "`vars` takes one whole number."},
        {"vars +3\n", 1, "`vars` takes one whole number."},
        {"vars 0\n", 1, "`vars` must be at least 1."},
        {"vars 4097\n", 1, "4097 variables is more than this takes, which is 4096."},
        {v + "cost x\n", 2, "`cost` takes one whole number."},
        {v + "cost -1\n", 2, "`cost` cannot be negative."},
        {v + "cost 1099511627777\n", 2, "That `cost` is too large to run here."},
        {v + "field 0\n", 2, "`field` takes a variable and a whole number, like `field 0 2`."},
        {v + "field x 2\n", 2, "`field` takes a variable and a whole number, like `field 0 2`."},
        {v + "field 3 2\n", 2, "Variable 3 is out of range: only 3 are declared."},
        {v + "field 0 -1099511627777\n", 2, "That `field` is too large to run here."},
        {v + "pin 0 +\nfield 0 2\n", 3, "Variable 0 is pinned, which this `field` contradicts."},
        {v + "lean x +\n", 2, "`lean` takes a variable and + or −, like `pin 0 +`."},
        {v + "lean 0 −\n", 2, "`lean` takes a variable and + or −, like `lean 0 +`."},
        {v + "pin 0\n", 2, "`pin` takes a variable and + or −, like `pin 0 +`."},
        {v + "pin 5 +\n", 2, "Variable 5 is out of range: only 3 are declared."},
        {v + "pin 0 +\nlean 0 -\n", 3, "Variable 0 is pinned, which this `lean` contradicts."},
        {v + "pin 0 +\npin 0 -\n", 3, "Variable 0 is pinned both ways: on line 2, and here."},
        {v + "field 0 2\npin 0 +\n", 3, "Variable 0 already has a field or lean from line 2, which contradicts this `pin`."},
        {v + "weight 0 1 2\npin 2 +\n", 3,
         "A program uses `weight` or `pin`, and not both: the size of a pin is worked out from couplings of ±1."},
        {v + "pin 2 +\nweight 0 1 2\n", 3,
         "A program uses `weight` or `pin`, and not both: the size of a pin is worked out from couplings of ±1."},
        {v + "agree 0\n", 2, "`agree` takes two variables."},
        {v + "oppose 0 x\n", 2, "`oppose` takes two variables."},
        {v + "agree 0 9\n", 2, "Variable 9 is out of range: only 3 are declared."},
        {v + "agree 1 1\n", 2, "`agree` needs two different variables."},
        {v + "couple 0 1\n", 2, "`couple` takes two variables and −1, 0 or +1, like `couple 0 1 -1`."},
        {v + "couple 0 1 +1\n", 2, "A coupling is −1, 0 or +1."},
        {v + "couple 0 1 2\n", 2, "A coupling is −1, 0 or +1."},
        {v + "weight 0 1\n", 2, "`weight` takes two variables and a number, like `weight 0 1 -2.5`."},
        {v + "weight 0 1 .5\n", 2, "`weight` takes two variables and a number, like `weight 0 1 -2.5`."},
        {v + "weight 0 1 1e1234\n", 2, "`weight` takes two variables and a number, like `weight 0 1 -2.5`."},
        {v + "weight 0 1 1e999\n", 2, "A `weight` must be an ordinary number, no larger than a million million."},
        {v + "weight 0 1 1000000000001\n", 2,
         "A `weight` must be an ordinary number, no larger than a million million."},
        {v + "agree 2 0\nweight 0 1 1.5\n", 3,
         "A program uses `weight`, or `agree`, `oppose` and `couple`, and not both: `weight` goes through "
         "quantisation, and the others do not."},
        {v + "weight 0 1 1.5\ncouple 0 2 0\n", 3,
         "A program uses `weight`, or `agree`, `oppose` and `couple`, and not both: `weight` goes through "
         "quantisation, and the others do not."},
        {v + "price\n", 2, "`price` takes `measured` or `modelled`."},
        {v + "price guessed\n", 2, "`price` takes `measured` or `modelled`."},
        {v + "solve restarts=0\n", 2, "`restarts=` must be between 1 and 100,000."},
        {v + "solve steps=1000001\n", 2, "`steps=` must be between 1 and 1,000,000."},
        {v + "solve steps=x\n", 2, "`steps=` takes a whole number, not `x`."},
        {v + "solve steps=\n", 2, "`steps=` takes a whole number, not ``."},
        {v + "minimize t0=1\n", 2, "`minimize` takes steps, not `t0`."},
        {v + "solve beta=1\n", 2, "`solve` takes t0, restarts, steps, not `beta`."},
        {v + "solve steps\n", 2, "`steps` is not in the form key=value."},
        {v + "solve steps=3 steps=4\n", 2, "`steps=` is given twice."},
        {v + "solve t0=-1\n", 2, "`t0=` takes a number like 0.5, not `-1`."},
        {v + "solve t0=1e3\n", 2, "`t0=` takes a number like 0.5, not `1e3`."},
        {v + "solve t0=0.0000001\n", 2,
         "A temperature above 0 must be at least 0.000001. Use 0 for the deterministic mode."},
        {v + "solve steps=0 t0=x\n", 2, "`t0=` takes a number like 0.5, not `x`."},  // t0 is checked first
        {"", std::nullopt, "The program is empty. Its first statement must be `vars N`, with N the number of variables."},
        {"#! title Only\n# a comment\n\n", std::nullopt,
         "The program is empty. Its first statement must be `vars N`, with N the number of variables."},
        {v + "agree 0 1\n", std::nullopt,
         "The program never says to run. Its last line must be `solve` or `minimize`."},
        {std::string(4194305, '#'), std::nullopt,
         "The program is 4,194,305 bytes long, and the most this takes is 4,194,304."},
        // Characters that show as nothing or as a space are named, with where they stand.
        {"\xEF\xBB\xBFvars 3\nsolve\n", 1,
         "A byte-order mark (U+FEFF) stands before `vars`, and lumML reads only plain spaces and tabs between words. "
         "Remove it."},
        {"vars\xC2\xA0" "2\nsolve\n", 1,
         "A no-break space (U+00A0) stands between `vars` and `2`, and lumML reads only plain spaces and tabs between "
         "words. Type a plain space in its place."},
        {v + "agree 0 1\xE2\x80\x8B\nsolve\n", 2,
         "A zero-width space (U+200B) stands after `1`, and lumML reads only plain spaces and tabs between words. "
         "Remove it."},
        {v + "agree 0 \xE3\x80\x80 1\nsolve\n", 2,
         "An ideographic space (U+3000) stands on its own, and lumML reads only plain spaces and tabs between words. "
         "Type a plain space in its place."},
        {v + "agree\v0 1\n", 2,
         "A control character (U+000B) stands between `agree` and `0`, and lumML reads only plain spaces and tabs "
         "between words. Type a plain space in its place."},
        // Every format and default-ignorable character by its own name, wherever it stands.
        {"\xE2\x80\x8Evars 3\nsolve\n", 1,
         "A left-to-right mark (U+200E) stands before `vars`, and lumML reads only plain spaces and tabs between words. "
         "Remove it."},
        {"vars 3\xE2\x81\xA6\nsolve\n", 1,
         "A left-to-right isolate (U+2066) stands after `3`, and lumML reads only plain spaces and tabs between words. "
         "Remove it."},
        {"vars 1\xD8\x9C" "2\nsolve\n", 1,
         "An arabic letter mark (U+061C) stands between `1` and `2`, and lumML reads only plain spaces and tabs between "
         "words. Remove it."},
        {v + "agree 0 \xE1\xA0\x8E" "1\nsolve\n", 2,
         "A mongolian vowel separator (U+180E) stands before `1`, and lumML reads only plain spaces and tabs between "
         "words. Remove it."},
        {v + "agree\xCD\x8F 0 1\nsolve\n", 2,
         "A combining grapheme joiner (U+034F) stands after `agree`, and lumML reads only plain spaces and tabs between "
         "words. Remove it."},
        {v + "field 0 2\xEF\xB8\x8F\nsolve\n", 2,
         "A variation selector-16 (U+FE0F) stands after `2`, and lumML reads only plain spaces and tabs between words. "
         "Remove it."},
        {v + "field 0 \xF3\xA0\x81\x81" "2\nsolve\n", 2,
         "A tag latin capital letter a (U+E0041) stands before `2`, and lumML reads only plain spaces and tabs between "
         "words. Remove it."},
        // A second one in the same word ends the neighbour quoted, so neither is shown raw.
        {v + "field 0 2\xE2\x80\x8E" "1\xE2\x80\x8F" "3\nsolve\n", 2,
         "A left-to-right mark (U+200E) stands between `2` and `1`, and lumML reads only plain spaces and tabs between "
         "words. Remove it."},
        {v + "agree 0\xE2\x80\xA8" "1\nsolve\n", 2,
         "A line separator (U+2028) stands between `0` and `1`, and lumML reads only plain spaces and tabs between "
         "words. Type a plain line break (or a space) in its place."},
        {"#! ti\xE2\x80\x8Etle x\nvars 1\nsolve\n", 1,
         "A left-to-right mark (U+200E) stands between `ti` and `tle`, and lumML reads only plain spaces and tabs "
         "between words. Remove it."},
        {"#! expect works\xE2\x81\xA6\nvars 1\nsolve\n", 1,
         "A left-to-right isolate (U+2066) stands after `works`, and lumML reads only plain spaces and tabs between "
         "words. Remove it."},
    };
    for (const Refusal& c : cases) {
        const auto read = parse_landscape_program(c.text);
        ASSERT_FALSE(read.ok()) << c.text.substr(0, 60);
        EXPECT_EQ(read.error().message, c.message) << c.text.substr(0, 60);
        EXPECT_EQ(read.error().line, c.line) << c.text.substr(0, 60);
    }
}

// Every format character and every default-ignorable code point, as ICU classes them, is named
// by its code and never put raw into the message, before a statement and inside a number.
TEST(LandscapeReader, NamesEveryCharacterThatShowsAsNothing) {
    std::size_t seen = 0;
    for (UChar32 c = 0x80; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const bool format = u_charType(c) == U_FORMAT_CHAR;
        if (!format && !u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) continue;
        ++seen;
        std::string raw;
        utf8_append(raw, static_cast<char32_t>(c));
        char code[16];
        std::snprintf(code, sizeof code, "(U+%04X)", static_cast<unsigned>(c));
        for (const std::string& text : {raw + "vars 2\nsolve\n", "vars 2" + raw + "\nsolve\n"}) {
            const auto read = parse_landscape_program(text);
            ASSERT_FALSE(read.ok()) << code;
            const std::string& message = read.error().message;
            EXPECT_NE(message.find(code), std::string::npos) << message;
            EXPECT_EQ(message.find(raw), std::string::npos) << code;
        }
    }
    EXPECT_GT(seen, 4000u);  // the tags and the reserved default-ignorables alone are 4,096
}

TEST(LandscapeReader, ReadsAProgram) {
    const std::string text = "#! title Chain\nvars 3   # three\r\nagree 0 1 # a series\noppose 1 2\nfield 0 -2\n"
                             "lean 2 +\ncost 0\nprice modeled extra\n\nsolve restarts=5 t0=0.5\n#! expect works\n";
    const auto p = must_read(text);
    EXPECT_EQ(p.model.variables, 3u);
    EXPECT_EQ(p.model.coupling(0, 1), 1);
    EXPECT_EQ(p.model.coupling(2, 1), -1);
    EXPECT_EQ(p.model.fields, (std::vector<std::int64_t>{-2, 0, 1}));
    EXPECT_EQ(p.run_line, 10u);
    const auto& solve = std::get<SolveLine>(p.run);
    EXPECT_EQ(solve.t0, 0.5);
    EXPECT_EQ(solve.restarts, 5u);
    EXPECT_EQ(solve.steps, 40u);
    EXPECT_EQ(p.source, text);
    ASSERT_EQ(p.lints.size(), 1u);
    EXPECT_EQ(p.lints[0].code, "price-ignored");
    EXPECT_EQ(p.lints[0].line, 8u);
    EXPECT_EQ(p.lints[0].message, "`price` has no effect here: every answer gives the board's rate and the modelled one.");
    EXPECT_EQ(std::get<MinimizeLine>(must_read("vars 3#x\nfield 0 1\nminimize\n").run).steps, 60u);
    EXPECT_EQ(must_read("vars 4096\nsolve\n").model.variables, 4096u);
    EXPECT_EQ(std::get<SolveLine>(must_read("vars 1\nsolve t0=0\n").run).t0, 0.0);
    EXPECT_EQ(must_read("vars 007\nsolve steps=1000000 restarts=100000\n").model.variables, 7u);
    EXPECT_EQ(must_read("vars 2\nweight 0 1 1000000000000\nsolve\n").quantisation->weights, 1u);
    EXPECT_EQ(must_read("vars 2\nweight 0 1 -2.5E-3\nsolve\n").declared->weights[1], -2.5e-3);
    EXPECT_EQ(must_read("vars 2\ncouple 0 1 0\nsolve\n").model.coupling(0, 1), 0);
    const auto last_line = must_read("vars 1\nsolve");  // a last line without a line feed
    EXPECT_EQ(last_line.run_line, 2u);
    EXPECT_EQ(must_read("vars 2\nsolve\n\n#! title after\n").directives.title, "after");
}

TEST(LandscapeReader, PairLints) {
    const auto p = must_read("vars 3\nagree 0 1\noppose 1 0\ncouple 0 1 0\nagree 1 2\nsolve\n");
    ASSERT_EQ(p.lints.size(), 3u);  // and variable 0, whose only coupling became 0, is unconnected
    EXPECT_EQ(p.lints[2].code, "unconnected");
    EXPECT_EQ(p.lints[0].message, "`oppose` sets the pair 1 and 0 again, after line 2. The last one wins.");
    EXPECT_EQ(p.lints[0].line, 3u);
    EXPECT_EQ(p.lints[1].message, "`couple` sets the pair 0 and 1 again, after line 3. The last one wins.");
    EXPECT_EQ(p.model.coupling(0, 1), 0);
    const auto opposed = must_read("vars 2\nagree 0 1\noppose 1 0\nsolve\n");
    EXPECT_EQ(opposed.model.coupling(0, 1), -1);
    const auto weights = must_read("vars 2\nweight 0 1 1\nweight 0 1 2\nweight 1 0 3\nsolve\n");
    EXPECT_EQ(weights.lints.size(), 2u);  // one lint a repeating statement
}

TEST(LandscapeReader, IsDeterministic) {
    const std::string text = "vars 5\nweight 0 1 1\nweight 1 2 0.2\nweight 3 4 -7\nfield 2 3\nsolve\n";
    const auto a = must_read(text);
    const auto b = must_read(text);
    EXPECT_EQ(a.model.couplings, b.model.couplings);
    EXPECT_EQ(a.model.fields, b.model.fields);
    EXPECT_EQ(a.lints.size(), b.lints.size());
}

}  // namespace
}  // namespace vop::landscape
