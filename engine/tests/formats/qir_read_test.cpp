// The QIR reader at module level and on its blocks and branches, on small hand-written modules.
#include <gtest/gtest.h>

#include "formats/qir/read/read.hpp"
#include "qasm/elab.hpp"

namespace vop::formats {
namespace {

struct Module {
    std::string profile = "adaptive_profile";  // empty: no qir_profiles attribute
    // Both counts cover indices 0 and 1. Clearing this makes the reader derive the counts from the
    // highest index used.
    std::string counts = "\"required_num_qubits\"=\"2\" \"required_num_results\"=\"2\"";
    // A flag's position is its metadata number: flags[0] is written as !0. Tests replace flags[0]
    // to change the major version and append to declare capabilities.
    std::vector<std::string> flags = {"!{i32 1, !\"qir_major_version\", i32 2}", "!{i32 7, !\"qir_minor_version\", i32 0}"};
    std::string define_tail = " #0";
    // Placed behind the function so that adding text here does not shift the line numbers of the
    // body.
    std::string extra;  // after the function

    // The body must bring its own labels and terminators, each line ending in a newline, because
    // nothing is added between it and the closing brace.
    std::string text(const std::string& body) const {
        std::string out = "define i64 @main()" + define_tail + " {\n" + body + "}\n" + extra + "\nattributes #0 = { \"entry_point\" ";
        // Leaving the attribute out altogether is a different case from naming an unknown profile:
        // the first is inferred with a note, the second refused.
        if (!profile.empty()) out += "\"qir_profiles\"=\"" + profile + "\" ";
        out += counts + " }\n";
        out += "!llvm.module.flags = !{";
        // Writes the list of node references; the two default flags give !{!0, !1}. The loop below
        // then defines the nodes under the same numbers, so metadata in extra must use a number
        // not below flags.size().
        for (std::size_t i = 0; i < flags.size(); ++i) out += (i ? ", !" : "!") + std::to_string(i);
        out += "}\n";
        for (std::size_t i = 0; i < flags.size(); ++i) out += "!" + std::to_string(i) + " = " + flags[i] + "\n";
        return out;
    }
};

// The two sides of a read in one value: text and result are filled when ok is true, message when
// it is false. The side that does not apply stays empty, so a comparison against it fails instead
// of reading an absent value.
struct Outcome {
    bool ok = false;
    std::string text;      // the statements, when read
    std::string message;   // the refusal as "line N: message [CODE]" or "message [CODE]"
    ReadResult result;
};

Outcome read(const std::string& module) {
    Outcome out;
    auto r = read_qir(module);
    if (!r) {
        out.message = qasm::diagnostic_text(r.diagnostic());
        return out;
    }
    out.ok = true;
    out.result = r.value();
    const std::string& t = out.result.text;
    // The statements after the register lines.
    std::size_t at = t.find("] q;\n");
    // Moves past the end of the qubit line. If no such line was found, at is npos, the search
    // gives npos again, and adding one wraps to 0, so the text is kept whole.
    at = t.find('\n', at) + 1;
    // The bit register line is skipped only if it is there, so a program without one keeps its
    // first statement.
    if (t.compare(at, 4, "bit[") == 0) at = t.find('\n', at) + 1;
    out.text = t.substr(at);
    return out;
}

// The check does not stop the test: after a refusal it returns an empty string, and the caller's
// comparison goes on to report what was expected.
std::string statements_of(const std::string& module) {
    const Outcome o = read(module);
    EXPECT_TRUE(o.ok) << o.message << "\n" << module;
    return o.text;
}

// Prints the statements when a module is read that should have been refused; the returned message
// is then empty.
std::string refusal_of(const std::string& module) {
    const Outcome o = read(module);
    EXPECT_FALSE(o.ok) << o.text;
    return o.message;
}

const std::string entry = "entry:\n";
// A null pointer stands for index 0, so this reads as h q[0].
const std::string h0 = "  call void @__rodavar__qis__h__body(ptr null)\n";
// The first pointer is the qubit and the second the result, both index 0 here: c[0] = measure
// q[0].
const std::string mz00 = "  call void @__rodavar__qis__mz__body(ptr null, ptr writeonly null)\n";
const std::string ret = "  ret i64 0\n";

TEST(QirModuleReader, SizeLimit) {
    const Module m;
    std::string base = m.text(entry + h0 + ret);
    // Trailing spaces bring the module to exactly the limit without changing what it says, so size
    // is the only thing that differs between the two reads below.
    std::string exact = base + std::string(qir_max_module_bytes - base.size(), ' ');
    ASSERT_EQ(exact.size(), qir_max_module_bytes);
    EXPECT_TRUE(read(exact).ok);
    // The limit is inclusive: 16777216 bytes (2 to the 24th) are read, and one more space is
    // refused.
    EXPECT_EQ(refusal_of(exact + " "), "a module of 16777217 bytes, larger than the 16777216 the reader takes [Q700]");
}

TEST(QirModuleReader, ScanRefusals) {
    const Module m;
    struct Case {
        std::string module;
        std::string message;
    };
    const Case cases[] = {
        {"define i64 main() {\n}\n", "line 1: a `define` with no function name [Q700]"},
        {"define i64 @main()\n{\n}\n", "line 1: a `define` whose body does not open on its line [Q700]"},
        {"attributes #0 { }\n", "line 1: an attribute group that does not read [Q700]"},
        {"define i64 @main() #0 {\nentry:\n  ret i64 0\n", "line 3: a function body that is not closed with `}` [Q700]"},
        {"define i64 @a() {\nentry:\n  ret i64 0\n}\ndefine i64 @b() {\nentry:\n  ret i64 0\n}\n",
         "no function has the `entry_point` attribute [Q700]"},
        {m.text(entry + h0 + ret) + "define i64 @second() #0 {\nentry:\n  ret i64 0\n}\n",
         "line 11: more than one entry point [Q700]"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal_of(c.module), c.message) << c.module;
}

TEST(QirModuleReader, EntryPointAndNotes) {
    // One function without the attribute is the entry point, with a note.
    const Outcome only = read("define i64 @prog() {\nentry:\n" + h0 + ret + "}\n");
    ASSERT_TRUE(only.ok) << only.message;
    // Collected as text so that one comparison fixes the number of notes, their wording and their
    // order.
    std::vector<std::string> notes;
    for (const Diagnostic& d : only.result.notes) notes.push_back(qasm::diagnostic_text(d));
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "line 1: @prog has no `entry_point` attribute; read as the entry point, the module's only function [Q702]",
                         "no qir_major_version module flag: read as QIR 2.x [Q702]",
                         "line 1: @prog names no qir_profiles: read under the base profile, which its instructions need [Q702]",
                         "line 1: @prog gives no required_num_qubits: the count is the highest index used, plus one [Q702]",
                         "line 1: @prog gives no required_num_results: the count is the highest index used, plus one [Q702]"}));
    // The record keeps what the module said, not the assumption: the version is read as 2.x but
    // recorded as unstated.
    EXPECT_EQ(only.result.record["version"], "unstated");
    // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
    // rest of the program free.
    EXPECT_EQ(only.result.text.rfind(
                  "// Read from QIR unstated, base profile, entry point @prog: qubit i is q[i], result r is c[r].\n"
                  "OPENQASM 3.0;\n",
                  0),
              0u);
    // Inline entry_point marks the entry point as a group does.
    Module inline_entry;
    inline_entry.define_tail = " \"entry_point\" #0";
    EXPECT_TRUE(read(inline_entry.text(entry + h0 + ret)).ok);
    // A ';' inside a quoted attribute value starts no comment.
    Module quoted;
    // The group is written on one line, so cutting it at the semicolon would also lose the closing
    // brace and the group would not read.
    quoted.counts += " \"x\"=\"a;b\"";
    EXPECT_TRUE(read(quoted.text(entry + h0 + ret)).ok);
}

TEST(QirModuleReader, RecordOfAModule) {
    Module m;
    m.flags.push_back("!{i32 1, !\"int_computations\", !{!\"i64\"}}");
    // Refers to a node defined in extra, whereas int_computations above holds its list inline; the
    // record must show both the same way. The six flags take !0 to !5, so !7 is free.
    m.flags.push_back("!{i32 1, !\"float_computations\", !7}");
    m.flags.push_back("!{i32 1, !\"ir_functions\", i1 true}");
    m.flags.push_back("!{i32 1, !\"backwards_branching\", i2 2}");
    m.extra = "!7 = !{!\"double\", !\"float\"}\n";
    const Outcome o = read(m.text(entry + h0 +
                                  "  call void @__rodavar__qis__rz__body(double 0.1, ptr inttoptr (i64 1 to ptr))\n" +
                                  "  call void @__rodavar__rt__result_record_output(ptr inttoptr (i64 1 to ptr), ptr null)\n" +
                                  ret));
    ASSERT_TRUE(o.ok) << o.message;
    // Comparing the dump fixes the order of the keys as well as their values. The version joins
    // the major flag 2 and minor flag 0, recorded holds the one result index that is output, and
    // arbitrary_angles counts the single rz by 0.1.
    EXPECT_EQ(o.result.record.dump(),
              R"({"format":"qir","version":"2.0","profile":"adaptive","entry_point":"main","qubits":2,"results":2,)"
              R"("capabilities":[{"int_computations":["i64"]},{"float_computations":["double","float"]},"ir_functions",)"
              R"({"backwards_branching":2}],"recorded":[1],"typed_pointers":false,"arbitrary_angles":1})");
    // Must stop the test here, because back() on an empty vector is undefined.
    ASSERT_FALSE(o.result.notes.empty());
    EXPECT_EQ(qasm::diagnostic_text(o.result.notes.back()),
              "1 rotation at angles that are not dyadic multiples of 2π: the double-precision methods take them; the "
              "bit-exact method refuses them (Q500) [Q709]");
}

TEST(QirModuleReader, VersionsProfilesFlagsAndCounts) {
    struct Case {
        // Edits a fresh default Module, so one case cannot affect the next.
        std::function<void(Module&)> change;
        std::string message;  // empty: read
    };
    // The count cases mark both sides of the limit: 65536 is read and 65537 refused. A leading
    // plus is accepted with digits after it but not alone, and trailing letters are refused, not
    // ignored. The twenty-digit value is above 18446744073709551615, the largest 64-bit unsigned
    // number, so it checks that an overflowing count is refused and does not wrap to a small one.
    const Case cases[] = {
        {[](Module& m) { m.flags[0] = "!{i32 1, !\"qir_major_version\", i32 1}"; }, ""},
        {[](Module& m) { m.flags[0] = "!{i32 1, !\"qir_major_version\", i32 3}"; },
         "qir_major_version 3: the reader takes QIR 1.x and 2.x [Q701]"},
        {[](Module& m) { m.profile = "base_profile,adaptive_profile"; }, ""},
        {[](Module& m) { m.profile = "custom"; },
         "line 1: qir_profiles=\"custom\": the reader takes base_profile and adaptive_profile [Q703]"},
        {[](Module& m) {
             m.profile = "base_profile";
             // The conflict is between two places in the module: the attribute names the base
             // profile while this flag declares something that profile excludes.
             m.flags.push_back("!{i32 1, !\"dynamic_qubit_management\", i1 true}");
         },
         "the base profile forbids dynamic qubit or result management, which the module flags declare [Q704]"},
        {[](Module& m) { m.counts = "\"required_num_qubits\"=\"65536\""; }, ""},
        {[](Module& m) { m.counts = "\"required_num_qubits\"=\"+2\""; }, ""},
        {[](Module& m) { m.counts = "\"required_num_qubits\"=\"65537\""; },
         "line 1: required_num_qubits=\"65537\": not a count the reader takes (at most 65536) [Q707]"},
        {[](Module& m) { m.counts = "\"required_num_qubits\"=\"-1\""; },
         "line 1: required_num_qubits=\"-1\": not a count the reader takes (at most 65536) [Q707]"},
        {[](Module& m) { m.counts = "\"required_num_qubits\"=\"+\""; },
         "line 1: required_num_qubits=\"+\": not a count the reader takes (at most 65536) [Q707]"},
        {[](Module& m) { m.counts = "\"required_num_qubits\"=\"2x\""; },
         "line 1: required_num_qubits=\"2x\": not a count the reader takes (at most 65536) [Q707]"},
        {[](Module& m) { m.counts = "\"required_num_results\"=\"99999999999999999999\""; },
         "line 1: required_num_results=\"99999999999999999999\": not a count the reader takes (at most 65536) [Q707]"},
    };
    for (const Case& c : cases) {
        Module m;
        c.change(m);
        const Outcome o = read(m.text(entry + h0 + ret));
        if (c.message.empty()) {
            EXPECT_TRUE(o.ok) << o.message;
        } else {
            EXPECT_EQ(o.message, c.message);
        }
    }
    Module base;
    base.profile = "base_profile,adaptive_profile";
    // When both profiles are listed, the wider one is taken.
    EXPECT_EQ(read(base.text(entry + h0 + ret)).result.record["profile"], "adaptive");
    Module none;
    // With no declared count the reader uses the highest index plus one, and initialize names no
    // qubit, so there is nothing to count and the module is refused.
    none.counts = "";
    EXPECT_EQ(refusal_of(none.text(entry + "  call void @__rodavar__rt__initialize(ptr null)\n" + ret)),
              "line 1: @main uses no qubits [Q100]");
    EXPECT_EQ(refusal_of("define i64 @main() #0 {\n}\nattributes #0 = { \"entry_point\" }\n"),
              "line 1: @main has no blocks [Q700]");
}

TEST(QirModuleReader, ProfileInferred) {
    Module m;
    // An empty profile makes text leave the attribute out, so the instructions decide.
    m.profile.clear();
    // Reading a result back into the program is enough to need the adaptive profile, even though
    // %r is not used afterwards.
    const Outcome adaptive = read(m.text(entry + "  %r = call i1 @__rodavar__rt__read_result(ptr null)\n" + h0 + ret));
    ASSERT_TRUE(adaptive.ok) << adaptive.message;
    EXPECT_EQ(adaptive.result.record["profile"], "adaptive");
    const Outcome base = read(m.text(entry + h0 + mz00 + ret));
    ASSERT_TRUE(base.ok) << base.message;
    EXPECT_EQ(base.result.record["profile"], "base");
    // The profile note is the last one because the default counts are present; without them the
    // two notes about counts would follow it.
    EXPECT_EQ(qasm::diagnostic_text(base.result.notes.back()),
              "line 1: @main names no qir_profiles: read under the base profile, which its instructions need [Q702]");
}

TEST(QirModuleReader, GateAndMeasurementForms) {
    Module m;
    // Lets the registers grow with the indices used below, such as result 2 and qubit 65535.
    m.counts.clear();
    // The same gate is accepted with or without the __body suffix, with call or tail call, and
    // with an opaque or a typed pointer. The __adj suffix becomes the inv modifier. Qubit and
    // result indices are independent: qubit 1 is measured into result 2.
    EXPECT_EQ(statements_of(m.text(entry + h0 + "  call void @__rodavar__qis__h(ptr null)\n" +
                                   "  tail call void @__rodavar__qis__h__body(%Qubit* null)\n" +
                                   "  call void @__rodavar__qis__s__adj(ptr null)\n" +
                                   "  call void @__rodavar__qis__mz__body(ptr inttoptr (i64 1 to ptr), ptr writeonly inttoptr (i64 2 to ptr))\n" +
                                   ret)),
              "h q[0];\nh q[0];\nh q[0];\ninv @ s q[0];\nc[2] = measure q[1];\n");
    EXPECT_EQ(statements_of(m.text(entry + "  call void @__rodavar__qis__x__body(ptr inttoptr (i64 65535 to ptr))\n" + ret))
                  .size(),
              std::string("x q[65535];\n").size());
    // Index 65535 is the last one taken, for a register of 65536 qubits; index 65536 would need
    // 65537.
    EXPECT_EQ(refusal_of(m.text(entry + "  call void @__rodavar__qis__x__body(ptr inttoptr (i64 65536 to ptr))\n" + ret)),
              "line 3: qubit 65536: more qubits than the reader takes [Q707]");
    Module base;
    base.profile = "base_profile";
    EXPECT_EQ(refusal_of(base.text(entry + mz00 + h0 + ret)),
              "line 4: the base profile forbids a gate on qubit 0 after its measurement [Q704]");
    // Q705 marks something a module may contain but this reader does not take; Q704 marks
    // something the module's own profile forbids. The tests below rely on that difference.
    EXPECT_EQ(refusal_of(m.text(entry + "  call void @__rodavar__qis__x__ctl(ptr null, ptr null)\n" + ret)),
              "line 3: __rodavar__qis__x__ctl: a controlled form, whose controls come in an array: the module may use "
              "it, and this reader does not take it [Q705]");
}

TEST(QirBlocks, TerminatorsAndGraph) {
    const Module m;
    struct Case {
        std::string body;
        std::string message;
    };
    const Case cases[] = {
        {"entry:\nb:\n  ret i64 0\n", "line 1: the block entry is empty [Q700]"},
        {"entry:\n  br label %a, label %b\n", "line 3: a `br` that does not read [Q700]"},
        {"entry:\n  switch i64 0, label %entry []\n",
         "line 3: the adaptive profile forbids `switch` (its module flags do not declare multiple-target branching) [Q704]"},
        {"entry:\n  unreachable\n", "line 3: `unreachable`: a terminator the reader does not take [Q706]"},
        {"entry:\n" + h0, "line 3: the block entry does not end with `br` or `ret` [Q700]"},
        {"entry:\n  br label %nowhere\n", "line 3: a branch to %nowhere, which is not a block of the entry point [Q700]"},
        {"entry:\n  br label %entry\n",
         "line 3: the adaptive profile forbids a loop (its module flags do not declare backwards branching) [Q704]"},
        {"entry:\n  br label %b\nb:\n  br label %entry\n",
         "line 5: the adaptive profile forbids a loop (its module flags do not declare backwards branching) [Q704]"},
        {"entry:\n  %r = call i1 @__rodavar__rt__read_result(ptr null)\n  br i1 %r, label %a, label %b\na:\n  ret i64 0\n"
         "b:\n  ret i64 0\n",
         "line 8: the adaptive profile forbids more than one return (its module flags do not declare multiple return "
         "points) [Q704]"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal_of(m.text(c.body)), c.message) << c.body;
    Module base;
    base.profile = "base_profile";
    EXPECT_EQ(refusal_of(base.text("entry:\n  switch i64 0, label %entry []\n")),
              "line 3: the base profile forbids `switch` (its module flags do not declare multiple-target branching) [Q704]");
    Module declared = m;
    // Declaring loops does not make them readable. It changes the refusal from Q704, forbidden by
    // the profile, to Q705, allowed but not taken.
    declared.flags.push_back("!{i32 1, !\"backwards_branching\", i2 1}");
    EXPECT_EQ(refusal_of(declared.text("entry:\n  br label %entry\n")),
              "line 3: a loop (backwards branching): the module may use it, and this reader does not take it [Q705]");
    // A block never reached may hold anything but must end readably.
    EXPECT_EQ(statements_of(m.text("entry:\n" + h0 + ret + "dead:\n  %x = frobnicate\n  br label %entry\n")), "h q[0];\n");
}

const std::string measure_and_read =
    "entry:\n" + mz00 + "  %r = call i1 @__rodavar__rt__read_result(ptr null)\n";

TEST(QirBlocks, Branches) {
    const Module m;
    // The two sides meet at done. What lies between the branch and that block goes inside the if,
    // and what follows it is written once after.
    EXPECT_EQ(statements_of(m.text(measure_and_read + "  br i1 %r, label %then, label %done\nthen:\n" +
                                   "  call void @__rodavar__qis__x__body(ptr inttoptr (i64 1 to ptr))\n  br label %done\n"
                                   "done:\n" + ret)),
              "c[0] = measure q[0];\nif (c[0]) {\n  x q[1];\n}\n");
    // Only the false side writes: the condition negated.
    EXPECT_EQ(statements_of(m.text(measure_and_read + "  br i1 %r, label %done, label %else\nelse:\n" +
                                   "  call void @__rodavar__qis__x__body(ptr inttoptr (i64 1 to ptr))\n  br label %done\n"
                                   "done:\n" + ret)),
              "c[0] = measure q[0];\nif (!(c[0])) {\n  x q[1];\n}\n");
    // Both sides write: then and else.
    EXPECT_EQ(statements_of(m.text(measure_and_read + "  br i1 %r, label %a, label %b\na:\n" + h0 + "  br label %done\nb:\n" +
                                   "  call void @__rodavar__qis__z__body(ptr null)\n  br label %done\ndone:\n" + ret)),
              "c[0] = measure q[0];\nif (c[0]) {\n  h q[0];\n} else {\n  z q[0];\n}\n");
    // Neither side writes: no statement.
    EXPECT_EQ(statements_of(m.text(measure_and_read + "  br i1 %r, label %a, label %done\na:\n  br label %done\ndone:\n" + ret)),
              "c[0] = measure q[0];\n");
    // A condition known on reading is followed.
    EXPECT_EQ(statements_of(m.text("entry:\n  br i1 true, label %a, label %b\na:\n" + h0 + "  br label %done\nb:\n" + mz00 +
                                   "  br label %done\ndone:\n" + ret)),
              "h q[0];\n");
    // A result measured again before the branch that reads it.
    EXPECT_EQ(refusal_of(m.text(measure_and_read + mz00 + "  br i1 %r, label %a, label %a\na:\n" + ret)),
              "line 6: %r reads result 0, which is measured again before this branch: the branch would read the later "
              "measurement [Q708]");
    // Measured on one side of an earlier branch only.
    EXPECT_EQ(refusal_of(m.text(measure_and_read + "  br i1 %r, label %a, label %b\na:\n" + mz00 + "  br label %b\nb:\n" +
                                "  br i1 %r, label %c, label %c\nc:\n" + ret)),
              "line 10: %r reads result 0, which is measured again before this branch: the branch would read the later "
              "measurement [Q708]");
    Module base;
    base.profile = "base_profile";
    // The refusal concerns the profile, although %r is not defined in this body: a conditional
    // branch is refused under the base profile whatever its condition.
    EXPECT_EQ(refusal_of(base.text("entry:\n  br i1 %r, label %a, label %a\na:\n" + ret)),
              "line 3: the base profile forbids a conditional branch [Q704]");
    // Two returns with multiple return points declared: the meeting block is the exit.
    Module returns = m;
    // Lifts the refusal of a second ret, so the two sides may end separately without a common
    // block.
    returns.flags.push_back("!{i32 1, !\"multiple_return_points\", i1 true}");
    // Block b only returns, so it adds no else part.
    EXPECT_EQ(statements_of(returns.text(measure_and_read + "  br i1 %r, label %a, label %b\na:\n" + h0 + ret + "b:\n" + ret)),
              "c[0] = measure q[0];\nif (c[0]) {\n  h q[0];\n}\n");
}

// n conditional branches nested inside one another.
std::string nested(int n) {
    // Every branch in the chain tests the same %r, which stays valid because no block below
    // measures again.
    std::string body = measure_and_read + "  br label %b0\n";
    // Block b(i) goes one level deeper or leaves to its own end(i), so each if has a separate
    // meeting block and the ifs nest instead of sharing an exit.
    for (int i = 0; i < n; ++i) {
        body += "b" + std::to_string(i) + ":\n  br i1 %r, label %b" + std::to_string(i + 1) + ", label %end" +
                std::to_string(i) + "\n";
    }
    body += "b" + std::to_string(n) + ":\n" + h0;
    // The innermost block closes the deepest level. With n = 0 there are no end blocks, and it
    // returns directly.
    body += n > 0 ? "  br label %end" + std::to_string(n - 1) + "\n" : ret;
    // The end blocks run from the innermost outwards, and only end0 returns, which keeps the
    // module to the one return the profile allows. For n = 2 the longest path is b0, b1, b2, end1,
    // end0.
    for (int i = n - 1; i >= 0; --i) {
        body += "end" + std::to_string(i) + ":\n";
        body += i > 0 ? "  br label %end" + std::to_string(i - 1) + "\n" : ret;
    }
    return body;
}

TEST(QirBlocks, NestingLimit) {
    const Module m;
    const Outcome deepest = read(m.text(nested(64)));
    ASSERT_TRUE(deepest.ok) << deepest.message;
    // The OpenQASM reader's own nesting bound is lower: 64 branches deep read, and their text
    // is refused there with Q006 (a conversion says so); 61 deep elaborate.
    auto elaborated = qasm::qasm_front_end(deepest.result.text, qasm::ProgramInputs{});
    ASSERT_FALSE(elaborated);
    EXPECT_EQ(elaborated.diagnostic().code, "Q006");
    // These two lines fix the front end's bound from both sides: 61 levels elaborate and 62 do
    // not, while the QIR reader takes both.
    EXPECT_TRUE(qasm::qasm_front_end(read(m.text(nested(61))).result.text, qasm::ProgramInputs{}));
    EXPECT_FALSE(qasm::qasm_front_end(read(m.text(nested(62))).result.text, qasm::ProgramInputs{}));
    // Searches for part of the message, so the line number in front of it is left open.
    EXPECT_NE(refusal_of(m.text(nested(65)))
                  .find(": branches nested deeper than 64: the module may use it, and this reader does not take it [Q705]"),
              std::string::npos);
}

TEST(QirBlocks, ALongChainOfBlocks) {
    // Short labels let about 560000 blocks fit the size limit; the search runs on its own stack.
    const Module m;
    std::string body = "entry:\n  br label %b0\n";
    // A block with six-digit labels takes 27 bytes, and all of them together take about 14.9
    // million, under the 16777216 allowed. Much longer labels or indentation would make the module
    // fail on size before it tested the search.
    const int n = 560000;
    // Only a starting capacity, to avoid repeated copying while the text grows; the string can
    // still extend beyond it.
    body.reserve(static_cast<std::size_t>(n) * 24);
    for (int i = 0; i < n; ++i) body += "b" + std::to_string(i) + ":\nbr label %b" + std::to_string(i + 1) + "\n";
    body += "b" + std::to_string(n) + ":\n" + h0 + ret;
    const Outcome o = read(m.text(body));
    ASSERT_TRUE(o.ok) << o.message;
    // Unconditional branches leave no trace in the program: only the gate in the last block is
    // written.
    EXPECT_EQ(o.text, "h q[0];\n");
}

TEST(QirBlocks, WorkBounds) {
    // Each branch doubles the paths through a block both sides reach before they meet: the
    // walk stops at its bounds instead of running exponentially long.
    const Module m;
    // Layer i holds a_i and b_i, each branching to both blocks of layer i + 1: 2^i paths reach
    // layer i, and all of them meet only at the end.
    std::string body = measure_and_read + "  br i1 %r, label %a0, label %b0\n";
    // Each block holds a gate, so neither side of a branch is empty and could be left out, and the
    // two blocks of a layer lead to the same pair in the next.
    for (int i = 0; i < 40; ++i) {
        const std::string k = std::to_string(i);
        // The last layer sends both sides to end, the first block that all paths share.
        const std::string next = i + 1 < 40 ? "label %a" + std::to_string(i + 1) + ", label %b" + std::to_string(i + 1)
                                            : std::string("label %end, label %end");
        body += "a" + k + ":\n" + h0 + "  br i1 %r, " + next + "\nb" + k + ":\n" + h0 + "  br i1 %r, " + next + "\n";
    }
    body += "end:\n" + ret;
    const std::string refused = refusal_of(m.text(body));
    // Checks the code alone, so the test does not depend on which bound stops the walk or at which
    // line.
    EXPECT_NE(refused.find("[Q705]"), std::string::npos) << refused;
}

}  // namespace
}  // namespace vop::formats
