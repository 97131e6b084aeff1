// scripts/run FILE against the built program (VOP_DESKTOP_EXE, so nothing is built), in a
// temporary home: the sealed answer of run_job with a receipt signed by that home's key, which
// libsodium checks here on its own, then verify's verdict; and every failure said as one.
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/process.hpp"

namespace vop::testing {
namespace {

using nlohmann::json;

// The scripts folder is found as a sibling of the examples folder.
const std::string kScripts = std::string(VOP_EXAMPLES_DIR) + "/../scripts";

// Wraps the text in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again, so it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// scripts/run with `args`, called from `folder`, in the temporary home.
Finished run_script(const TempFolder& home, const std::string& folder, const std::string& args) {
    const char* path = std::getenv("PATH");
    // HOME and XDG_CONFIG_HOME both point into the temporary folder, so the signing key is made
    // and looked for there and not in the settings of whoever runs the tests.
    const Environment env = {{"HOME", home.path()},
                             {"XDG_CONFIG_HOME", home.file(".config")},
                             {"PATH", path ? path : "/usr/bin:/bin"},
                             {"VOP_DESKTOP_EXE", desktop_exe()}};
    // The `cd` comes first so that a relative file name is resolved from `folder`, and `&&` keeps
    // the script from running elsewhere if it fails. `args` goes in unquoted, so the shell splits
    // it into words: pass plain names or quote them first.
    return run_program({"/bin/sh", "-c", "cd " + quoted(folder) + " && " + quoted(kScripts + "/run") + " " + args}, env);
}

// The newline that ends the text adds no empty line: "a\nb\n" gives two lines. The tests rely on
// this when they count the lines of output.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Two digits make one byte, so 64 digits give 32 bytes. An odd digit or a character that is not
// hex gives an empty vector, which the callers catch by checking the size.
std::vector<unsigned char> from_hex(const std::string& hex) {
    std::vector<unsigned char> bytes(hex.size() / 2);
    std::size_t length = 0;
    if (sodium_hex2bin(bytes.data(), bytes.size(), hex.data(), hex.size(), nullptr, &length, nullptr) != 0) return {};
    bytes.resize(length);
    return bytes;
}

// The public key of the seed the program wrote into the home on its first start.
std::string home_public_key(const TempFolder& home) {
    // from_hex skips no characters, so a line end left on the seed would make it fail.
    std::string seed_hex = read_file(home.file(".config/vop/rodavar-key"));
    while (!seed_hex.empty() && (seed_hex.back() == '\n' || seed_hex.back() == '\r')) seed_hex.pop_back();
    const std::vector<unsigned char> seed = from_hex(seed_hex);
    // A seed of the wrong length gives an empty string, which then cannot match the key in a
    // receipt.
    if (seed.size() != crypto_sign_SEEDBYTES) return "";
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    // The same seed gives the same key pair every time, so the public key can be worked out here
    // without asking the program. The secret half is not needed and is wiped at once.
    crypto_sign_seed_keypair(pk, sk, seed.data());
    sodium_memzero(sk, sizeof sk);
    // Two digits for each of the 32 bytes and one place for the closing zero: 65 characters.
    char hex[2 * crypto_sign_PUBLICKEYBYTES + 1];
    return sodium_bin2hex(hex, sizeof hex, pk, sizeof pk);
}

TEST(RunScript, TheBellJobFileGivesASealedAnswerWhoseReceiptVerifies) {
    // sodium_init returns 0 the first time and 1 when the library is already set up; only a
    // negative value is a failure.
    ASSERT_GE(sodium_init(), 0);
    TempFolder home;
    // As the README calls it: the path taken from where the command is called.
    const Finished run = run_script(home, VOP_EXAMPLES_DIR, "bell.json");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    // The first line is the sealed answer and the second is the verdict on it.
    ASSERT_EQ(lines.size(), 2u) << run.out;

    const json sealed = json::parse(lines[0]);
    const json job = json::parse(read_file(std::string(VOP_EXAMPLES_DIR) + "/bell.json"));
    EXPECT_EQ(sealed["status"], "done");
    EXPECT_EQ(sealed["request"], job["request"]);
    int shots = 0;
    // A Bell pair measures as 00 or 11. How the shots divide between the two is random, so the
    // test checks the outcomes and their total, not each count.
    for (const auto& [outcome, count] : sealed["result"]["counts"].items()) {
        EXPECT_TRUE(outcome == "00" || outcome == "11") << outcome;
        shots += count.get<int>();
    }
    EXPECT_EQ(shots, 1000);

    const json& receipt = sealed["result"]["receipt"];
    EXPECT_EQ(receipt["alg"], "ed25519");
    // The seed file is read after the run because the program writes it on its first start in this
    // empty home.
    EXPECT_EQ(receipt["key"], home_public_key(home)) << "the receipt is not signed with the home's own key";
    const std::vector<unsigned char> key = from_hex(receipt["key"]), digest = from_hex(receipt["digest"]),
                                     signature = from_hex(receipt["signature"]);
    ASSERT_EQ(key.size(), crypto_sign_PUBLICKEYBYTES);
    ASSERT_EQ(digest.size(), 32u);
    ASSERT_EQ(signature.size(), crypto_sign_BYTES);
    // The signature covers the 32 raw bytes of the digest, not its hex text. This check does not
    // show that the digest belongs to the answer; that rests on the verdict in the second line.
    EXPECT_EQ(crypto_sign_verify_detached(signature.data(), digest.data(), digest.size(), key.data()), 0);

    const json verdict = json::parse(lines[1]);
    EXPECT_EQ(verdict["valid"], true) << lines[1];
    EXPECT_EQ(verdict["reasons"], json::array());
    EXPECT_EQ(verdict["key"], receipt["key"]);
    // The did:key form of an Ed25519 public key begins with z6Mk.
    EXPECT_TRUE(verdict["signer"].get<std::string>().starts_with("did:key:z6Mk")) << lines[1];
    EXPECT_NE(run.err.find("the receipt verifies"), std::string::npos) << run.err;
}

TEST(RunScript, AProgramRunsAsAJobOf1000ShotsWithTheMethodChosenForIt) {
    TempFolder home;
    // X turns the starting 0 into a 1, so all 1000 shots must agree and the counts can be compared
    // exactly.
    write_file(home.file("one.qasm"), "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit q;\nbit c;\nx q;\nc = measure q;\n");
    const Finished run = run_script(home, home.path(), "one.qasm");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    const json sealed = json::parse(lines[0]);
    // The script wraps the program's text in a request with 1000 shots and nothing more; no method
    // is named in it.
    EXPECT_EQ(sealed["request"], json({{"qasm", read_file(home.file("one.qasm"))}, {"shots", 1000}}));
    EXPECT_EQ(sealed["result"]["counts"], json({{"1", 1000}}));
    EXPECT_EQ(json::parse(lines[1])["valid"], true);
}

TEST(RunScript, FailuresAreSaidAsFailures) {
    struct Case {
        const char* what;
        const char* name;
        const char* text;
        bool answered;        // the desktop answered {"error"} on standard output
        const char* message;  // standard error's line
    };
    // In the first three cases the job gets as far as the desktop, which answers with an error; in
    // the others the script stops earlier. 1e400 is past the largest double, about 1.8e308, and
    // must be quoted as it was written. In the last case "qubit q; // " fills bytes 0 to 11, so
    // the bad byte is number 12.
    const Case cases[] = {
        {"a program the engine refuses", "bad.qasm", "OPENQASM 3.0;\nqubit q;\nfoo q;\n", true, "scripts/run: the run failed: "},
        {"a number past any double, in its own text", "big.json",
         R"({"request": {"qasm": "OPENQASM 3.0;", "shots": 1e400}})", true,
         "scripts/run: the run failed: the job is not JSON: number overflow parsing '1e400'"},
        {"shots of the wrong kind", "negative.json", R"({"request": {"qasm": "OPENQASM 3.0; qubit q;", "shots": -5}})",
         true, "scripts/run: the run failed: \"shots\" is a whole number from 0 to 1000000, not -5 [J003]"},
        {"a name given twice", "twice.json", R"({"request": {"qasm": "a", "qasm": "b"}})", false,
         "scripts/run: ./twice.json is not a job file: the name \"qasm\" is given twice in one object: give each name once"},
        {"no request", "bare.json", R"({"qasm": "OPENQASM 3.0;"})", false,
         "scripts/run: ./bare.json is not a job file: it needs an object {\"request\": {\"qasm\": ...}, \"job_bytes\": N}"
         " (or name an OpenQASM program ending in .qasm)"},
        {"not JSON", "text.json", "run this", false,
         "scripts/run: ./text.json is not a job file: Expecting value: line 1 column 1 (char 0)"},
        {"not UTF-8", "latin.qasm", "qubit q; // \xe9\n", false,
         "scripts/run: ./latin.qasm is not UTF-8 text (byte 12): save it as UTF-8"},
    };
    TempFolder home;
    for (const Case& c : cases) {
        write_file(home.file(c.name), c.text);
        // The file is named with "./" in front, and the messages repeat the name just as it was
        // given.
        const Finished run = run_script(home, home.path(), std::string("./") + c.name);
        EXPECT_EQ(run.status, 1) << c.what << ": " << run.err;
        const std::vector<std::string> out = lines_of(run.out);
        // An answered failure leaves one line on standard output, with no verdict after it, and
        // standard error repeats the same error text. Otherwise standard output stays empty, so a
        // caller never reads a partial answer.
        if (c.answered) {
            ASSERT_EQ(out.size(), 1u) << c.what << ": " << run.out;
            const json answer = json::parse(out[0]);
            ASSERT_TRUE(answer.contains("error")) << c.what << ": " << out[0];
            EXPECT_NE(run.err.find(std::string("the run failed: ") + answer["error"].get<std::string>()), std::string::npos)
                << c.what << ": " << run.err;
        } else {
            EXPECT_EQ(run.out, "") << c.what;
        }
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
    }
    const Finished missing = run_script(home, home.path(), "absent.json");
    EXPECT_EQ(missing.status, 1);
    // The whole of standard error is compared, so nothing else may be printed beside this line.
    EXPECT_EQ(missing.err,
              "scripts/run: no readable file absent.json: give a job file or an OpenQASM program (.qasm)\n");
}

}  // namespace
}  // namespace vop::testing
