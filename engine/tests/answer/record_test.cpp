// Reading an answer whole or as a snapshot, the answer record, its digest and the names an
// expression refers to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "answer_support.hpp"
#include "json/json_write.hpp"

namespace {

using namespace vop::answer;
using answer_test::bell_program;
using answer_test::expr_of;

// The digest b3sum gives for a text, or nothing when b3sum is not installed.
std::optional<std::string> b3sum_of(const std::string& text) {
    // The process id in the name keeps test processes that run at the same time from writing over
    // each other's file.
    const std::filesystem::path file = std::filesystem::temp_directory_path() / ("answer_digest_" + std::to_string(::getpid()));
    {
        // The stream lives in its own block so that it is closed, and its bytes written out,
        // before b3sum opens the file. Binary mode keeps newlines as they are, since one changed
        // byte would give another digest.
        std::ofstream out(file, std::ios::binary);
        out << text;
    }
    const std::string command = "b3sum --no-names " + file.string() + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    char buffer[128] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
    const int status = ::pclose(pipe);
    std::filesystem::remove(file);
    // A shell that cannot find b3sum ends with a status other than zero, which is how a missing
    // tool is noticed. The 64 characters are the hex form of a 32-byte digest; the newline printed
    // after them is cut off.
    if (status != 0 || n < 64) return std::nullopt;
    return std::string(buffer, 64);
}

TEST(AnswerRecord, EmptyTextRecord) {
    const Json record = write_answer_record(parse_answer(""));
    EXPECT_EQ(record["format"], "vop.rodavar.answer/1");
    EXPECT_EQ(record["complete"], true);
    EXPECT_TRUE(record["root"].is_null());
    EXPECT_TRUE(record["order"].empty());
    EXPECT_TRUE(record["statements"].empty());
    EXPECT_EQ(record["errors"], 0);
    EXPECT_TRUE(record["receipt"].is_null());
    EXPECT_EQ(record["digest"], "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
    // J107 is a defaulted outcome: a warning
    ASSERT_EQ(record["diagnostics"].size(), 1u);
    EXPECT_EQ(record["diagnostics"][0]["code"], "J107");
    EXPECT_EQ(record["diagnostics"][0]["severity"], "warning");
    EXPECT_EQ(record["warnings"], 1);
    std::vector<std::string> keys;
    for (const auto& item : record.items()) keys.push_back(item.key());
    // The members are compared as a list, so their order is part of the record's form. A new
    // member or a changed order has to be entered here as well.
    EXPECT_EQ(keys, (std::vector<std::string>{"format", "complete", "root", "order", "statements", "diagnostics",
                                              "errors", "warnings", "digest", "receipt"}));
}

TEST(AnswerRecord, DigestMatchesB3sum) {
    for (const std::string& text : {std::string(example_answer()), std::string("x = 1\n\u4e2d = 2\n"), std::string()}) {
        auto oracle = b3sum_of(text);
        // The skip leaves the test at once, so without the tool none of the texts is compared.
        if (!oracle) GTEST_SKIP() << "b3sum is not installed";
        EXPECT_EQ(answer_digest(text), *oracle);
    }
}

TEST(AnswerRecord, SnapshotLeavesOutTheUnfinishedLine) {
    // The last line has no newline. Read whole it counts as a statement; in a snapshot more of it
    // may still come, so c is not there yet.
    const std::string text = bell_program() + "c = Circuit(bell)";
    EXPECT_NE(parse_answer(text).find("c"), nullptr);
    EXPECT_EQ(snapshot_answer(text).find("c"), nullptr);
    const CheckedAnswer crlf = parse_answer("x = 1\r\ny = 2\r\n");
    const CheckedAnswer lf = parse_answer("x = 1\ny = 2\n");
    EXPECT_EQ(write_answer_record(crlf)["statements"], write_answer_record(lf)["statements"]);
}

TEST(AnswerRecord, OpenFenceIsReportedOnlyWhenWhole) {
    const std::string text = "x = 1\n```qasm p\nOPENQASM 3.0;\n";
    const Json whole = write_answer_record(parse_answer(text));
    // The flag is needed because the loop alone would pass if no J108 were reported at all.
    bool found = false;
    for (const Json& d : whole["diagnostics"]) {
        if (d["code"] == "J108") {
            found = true;
            EXPECT_EQ(d["message"], "the program p is not closed by a ``` line before the answer ends");
            // The place given is the line that opens the fence, not the end of the text where the
            // lack is noticed. The open program is no statement either, which leaves x as the only
            // one.
            EXPECT_EQ(d["line"], 2);
            EXPECT_EQ(d["column"], 1);
            EXPECT_EQ(d["statement"], "p");
            EXPECT_EQ(d["severity"], "error");
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(whole["statements"].size(), 1u);
    for (const Json& d : write_answer_record(snapshot_answer(text))["diagnostics"]) EXPECT_NE(d["code"], "J108");
}

TEST(AnswerRecord, StatementMembers) {
    const Json record = write_answer_record(parse_answer(std::string(example_answer())));
    const Json& bell = record["statements"][2];
    EXPECT_EQ(bell["name"], "bell");
    EXPECT_EQ(bell["kind"], "program");
    EXPECT_EQ(bell["lines"], Json::array({3, 10}));
    EXPECT_EQ(bell["reads"], true);
    EXPECT_EQ(bell["qubits"], 2);
    EXPECT_EQ(bell["bits"], 2);
    EXPECT_FALSE(bell.contains("expr"));
    // The view is the outer Histogram and the call is the @Sample inside it, both lifted out of
    // the expression. The deps list names what the expression refers to, here just bell.
    const Json& counts = record["statements"][4];
    EXPECT_EQ(vop::compact_json_text(counts),
              R"({"name":"counts","line":12,"kind":"view","status":"ready","deps":["bell"],"view":"Histogram",)"
              R"("call":"Sample","expr":{"view":"Histogram","args":[{"call":"Sample","args":[{"ref":"bell"},)"
              R"({"value":1000}]}]}})");
}

TEST(AnswerRecord, OutcomesOfCodes) {
    EXPECT_EQ(diagnostic_outcome("J105"), "warned");
    EXPECT_EQ(diagnostic_outcome("J104"), "dropped");
    EXPECT_EQ(diagnostic_outcome("J111"), "warned");
    EXPECT_EQ(diagnostic_outcome("Q004"), "refused");
    EXPECT_EQ(diagnostic_outcome("Z999"), "refused");
    // A program that does not read stays in the record as a statement, with reads false and no
    // count of qubits. The reader's own Q code comes after J107 among the diagnostics.
    const Json bad = write_answer_record(parse_answer("```qasm bad\nqubit q\n```\n"));
    EXPECT_EQ(bad["statements"][0]["reads"], false);
    EXPECT_FALSE(bad["statements"][0].contains("qubits"));
    EXPECT_EQ(bad["diagnostics"][0]["code"], "J107");
    EXPECT_EQ(bad["diagnostics"][1]["code"].get<std::string>().front(), 'Q');
    EXPECT_EQ(bad["diagnostics"][1]["outcome"], "refused");
    EXPECT_EQ(bad["diagnostics"][1]["severity"], "error");
}

TEST(AnswerRecord, MarkerLinesStandOutsideTheDigest) {
    const std::string body = bell_program() + "c = Circuit(bell)\n";
    const std::string digest = parse_answer(body).body;
    // The variable holds the body itself, the text that is digested for a seal. The body ends
    // before the marker line, so neither the marker nor the statement written after it changes the
    // body; a line added above would.
    EXPECT_EQ(parse_answer(body + "]]>vop:note x\nmore = 1\n").body, digest);
    EXPECT_NE(parse_answer(body + "d = Circuit(bell)\n").body, digest);
}

TEST(AnswerRecord, ReferencedNames) {
    std::vector<std::string> names;
    // Names are collected from inside nested calls, lists and the values of maps. The names of
    // views and calls, the keys of maps and quoted strings are not references.
    referenced_names(*expr_of("Verdict(@Check(bell, {\"prepares\": ghz}))"), names);
    EXPECT_EQ(names, (std::vector<std::string>{"bell", "ghz"}));
    names.clear();
    referenced_names(*expr_of("[a, [a, b], {\"k\": c}]"), names);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
}

// Lists short and long, repeats on either side of a few dozen names and names already held:
// each name once, at its first place, as a plain search of everything before it gives.
TEST(AnswerRecord, ReferencedNamesOnceAtFirstPlace) {
    for (const int count : {3, 15, 16, 17, 40}) {
        for (const std::size_t held : {0, 2, 20}) {
            std::vector<std::string> written;
            // The remainder makes names come round again. For 16 names it is taken by 9 and gives
            // 0, 7, 5, 3, 1, 8, 6, 4, 2 and then 0 once more, so the repeats begin at the tenth
            // name.
            for (int i = 0; i < count; ++i) written.push_back("n" + std::to_string((i * 7) % (count / 2 + 1)));
            std::vector<std::string> names;
            // Names already in the vector must stay in front and must not be added again. With 20
            // held, every name these lists can write is among them, so the call should add
            // nothing.
            for (std::size_t i = 0; i < held; ++i) names.push_back("n" + std::to_string(i));
            std::vector<std::string> expected = names;
            for (const std::string& name : written) {
                if (std::find(expected.begin(), expected.end(), name) == expected.end()) expected.push_back(name);
            }
            std::string list = "[";
            // The size is 1 while only the bracket is there, so the first name gets no comma.
            // Three names give "[n0, n1, n0".
            for (const std::string& name : written) list += (list.size() > 1 ? ", " : "") + name;
            referenced_names(*expr_of(list + "]"), names);
            EXPECT_EQ(names, expected) << count << " names, " << held << " held";
        }
    }
}

}  // namespace
