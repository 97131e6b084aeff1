// A program text fed a piece at a time lexes, reads and streams as the same text held whole:
// the same tokens (kind, text, place), the same stretches and gates, the same diagnostics,
// with every piece size down to one byte, so that every token and line meets a piece's end.
#include "qasm/fed_text.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "qasm/elab.hpp"
#include "qasm/lex.hpp"
#include "qasm/parse.hpp"
#include "test_support.hpp"

namespace {

using namespace vop::qasm;

// A feed of a text held in the test, at most `most` bytes a read.
class FedTestFeed : public QasmTextFeed {
public:
    FedTestFeed(std::string text, std::size_t most) : text_(std::move(text)), most_(most) {}
    std::optional<std::size_t> read(char* to, std::size_t room) override {
        if (fail_at_ != std::string::npos && at_ >= fail_at_) return std::nullopt;
        const std::size_t n = std::min({room, most_, text_.size() - at_});
        std::memcpy(to, text_.data() + at_, n);
        at_ += n;
        return n;
    }
    std::size_t fail_at_ = std::string::npos;

private:
    std::string text_;
    std::size_t most_;
    std::size_t at_ = 0;
};

// Everything a reader sees of a token, as text.
std::string fed_token_record(const Token& t) {
    std::string record = std::to_string(static_cast<int>(t.kind)) + "@" + std::to_string(t.line) + ":" +
                         std::to_string(t.column) + "[" + std::to_string(t.start) + "," + std::to_string(t.end) + ")";
    switch (t.kind) {
        case TokenKind::Integer: {
            const UInt128 v = t.integer();
            record += " " + std::to_string(static_cast<std::uint64_t>(v >> 64)) + ":" +
                      std::to_string(static_cast<std::uint64_t>(v));
            break;
        }
        case TokenKind::Float:
        case TokenKind::Imaginary:
        case TokenKind::Duration: {
            std::uint64_t bits = 0;
            std::memcpy(&bits, &t.number, sizeof bits);
            record += " " + std::to_string(bits) + " " + std::to_string(static_cast<int>(t.unit));
            break;
        }
        case TokenKind::Annotation:
            record += " " + std::to_string(t.annotation.name_length) + "/" + std::to_string(t.annotation.rest_offset);
            [[fallthrough]];
        default: record += " " + std::string(t.text.view()) + " " + std::to_string(static_cast<int>(t.cal_kind)); break;
    }
    return record;
}

// The tokens (or the diagnostic) of a stream read in fills of `step` tokens.
std::vector<std::string> fed_stream_records(QasmTokenStream& stream, std::size_t step) {
    std::vector<std::string> records;
    std::vector<Token> tokens;
    while (!stream.finished()) {
        tokens.clear();
        auto read = stream.fill(tokens, step);
        for (const Token& t : tokens) records.push_back(fed_token_record(t));
        if (!read) {
            records.push_back("! " + diagnostic_text(read.diagnostic()));
            break;
        }
    }
    return records;
}

// The whole text's tokens, as its stream gives them (the tokens before a diagnostic too), and
// as qasm_lex gives them when it lexes.
std::vector<std::string> fed_whole_records(const std::string& text, std::size_t step) {
    QasmTokenStream stream(text);
    std::vector<std::string> records = fed_stream_records(stream, step);
    auto lexed = qasm_lex(text);
    if (lexed) {
        std::vector<std::string> all;
        for (const Token& t : *lexed) all.push_back(fed_token_record(t));
        EXPECT_EQ(records, all);
    }
    return records;
}

std::vector<std::string> fed_records(const std::string& text, std::size_t piece, std::size_t step) {
    FedTestFeed feed(text, piece);
    auto fed = FedText::reserve(text.size(), feed, piece);
    if (!fed) return {"not reserved"};
    QasmTokenStream stream(*fed);
    return fed_stream_records(stream, step);
}

// Texts whose tokens run long or end in odd places: long pragmas, comments, strings and
// calibration blocks, words of non-ASCII letters, numbers of every form, a last line without a
// line feed.
std::vector<std::string> fed_awkward_texts() {
    const std::string long_word(300, 'w');
    return {
        "OPENQASM 3.0;\n#pragma " + std::string(200, 'p') + "\nqubit[2] q;\n/* " + std::string(500, '*') +
            " */\nh q[0]; // " + std::string(150, 'c') + "\ncx q[0], q[1];",
        "OPENQASM 3.0;\nqubit " + long_word + ";\nh " + long_word + ";\nbit b;\nb = measure " + long_word + ";\n",
        "OPENQASM 3.0;\ninclude \"" + std::string(120, 's') + ".inc\";\nfloat x = 1.5e-3;\nint y = 0x1F_FF;\n"
            "duration d = 12.5ns;\ncomplex z = 2im;\nangle a = 3.14159265358979;\nuint u = 123456789012345678901234;\n",
        "OPENQASM 3.0;\ndefcalgrammar \"openpulse\";\ncal {\n  port d0;\n  " + std::string(90, ' ') +
            "frame f = newframe(d0, 5e9, 0);\n}\ndefcal x $0 { play(f, gaussian(1.0, 160dt, 40dt)); }\n",
        "OPENQASM 3.0;\nqubit[3] q\u00e9\u00df;\n@annotated " + std::string(100, 'a') + "\nh q\u00e9\u00df[0];\n"
            "// \u03c0 \u2192 \u03c4\nrz(\u03c0 / 2) q\u00e9\u00df[1];",
        "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[2];\ncreg c[2];\nh q[0];\ncx q[0],q[1];\n"
            "measure q -> c;",
        // Carriage returns alone end lines, comments and pragmas as line feeds do.
        "OPENQASM 3.0;\r#pragma " + std::string(200, 'p') + "\rqubit[2] q;\r// " + std::string(150, 'c') +
            "\rh q[0];\r\n@keep " + std::string(90, 'k') + "\rcx q[0], q[1];\r",
    };
}

// Texts that do not lex, each refused where the whole text's reading refuses it.
std::vector<std::string> fed_refused_texts() {
    return {
        "OPENQASM 3.0;\nqubit q;\nh q;\n\"a string that runs " + std::string(200, 'x'),
        "OPENQASM 3.0;\nqubit q;\n/* a comment that is not closed " + std::string(300, 'y'),
        "OPENQASM 3.0;\nqubit q;\nh q;\n" + std::string(100, ' ') + "\x01;\n",
        "OPENQASM 3.0;\ncal { port d0; " + std::string(200, 'z'),
        "OPENQASM 3.0;\nint x = 0x;\n",
    };
}

const std::vector<std::size_t> kFedPieces = {1, 2, 3, 7, 64, 1000, FedText::kPiece};

std::vector<std::string> fed_example_programs() {
    std::vector<std::string> texts;
    const auto folder = vop_test::vectors_path("openqasm-examples");
    if (!folder) return texts;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(*folder)) {
        if (entry.path().extension() == ".qasm" || entry.path().extension() == ".inc") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) texts.push_back(vop_test::read_file(file));
    return texts;
}

TEST(FedText, TokensOfTheExampleProgramsAsOfTheWholeText) {
    const std::vector<std::string> texts = fed_example_programs();
    if (texts.empty()) GTEST_SKIP() << "the OpenQASM example programs are absent (openqasm-examples under VOP_VECTORS_DIR)";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        for (const std::size_t step : {std::size_t{1}, std::size_t{512}}) {
            const auto whole = fed_whole_records(texts[i], step);
            for (const std::size_t piece : kFedPieces) {
                EXPECT_EQ(fed_records(texts[i], piece, step), whole) << "program " << i << ", piece " << piece;
            }
        }
    }
}

TEST(FedText, LongTokensAndRefusalsAsOfTheWholeText) {
    std::vector<std::string> texts = fed_awkward_texts();
    for (const std::string& text : fed_refused_texts()) texts.push_back(text);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        for (const std::size_t step : {std::size_t{1}, std::size_t{5}, std::size_t{512}}) {
            const auto whole = fed_whole_records(texts[i], step);
            for (const std::size_t piece : kFedPieces) {
                EXPECT_EQ(fed_records(texts[i], piece, step), whole) << "text " << i << ", piece " << piece;
            }
        }
    }
}

// What a streamed reading answers, as text: its gates handed on and the program's counts, or
// that it declined.
std::string fed_stream_answer(const std::optional<StreamedProgram>& streamed, const std::vector<std::string>& taken) {
    if (!streamed) return "declined";
    std::string record = std::to_string(streamed->gates) + " gates, " + std::to_string(streamed->program.num_qubits) +
                         " qubits, " + std::to_string(streamed->program.num_bits) + " bits:";
    for (const std::string& t : taken) record += " " + t;
    return record;
}

std::string fed_streamed_whole(const std::string& text) {
    std::vector<std::string> taken;
    auto streamed = qasm_stream_program(text, {}, [&](std::span<const Op> ops, std::uint32_t declared) {
        taken.push_back(std::to_string(ops.size()) + "/" + std::to_string(declared));
        return true;
    });
    return fed_stream_answer(streamed, taken);
}

std::string fed_streamed_fed(const std::string& text, std::size_t piece) {
    FedTestFeed feed(text, piece);
    auto fed = FedText::reserve(text.size(), feed, piece);
    std::vector<std::string> taken;
    auto streamed = qasm_stream_program(*fed, {}, [&](std::span<const Op> ops, std::uint32_t declared) {
        taken.push_back(std::to_string(ops.size()) + "/" + std::to_string(declared));
        return true;
    });
    return fed_stream_answer(streamed, taken);
}

// A Clifford program of `lines` lines, long enough for several stretches (and, past 1 MiB,
// for the read on a thread of its own).
std::string fed_clifford_lines(std::size_t lines) {
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[20] q;\nbit[20] c;\n";
    for (std::size_t i = 0; i < lines; ++i) {
        const std::size_t a = (i * 7) % 20;
        const std::size_t b = (a + 1 + i % 19) % 20;
        text += i % 3 == 0 ? "h q[" + std::to_string(a) + "];\n"
                           : "cx q[" + std::to_string(a) + "], q[" + std::to_string(b) + "];\n";
    }
    return text + "c = measure q;\n";
}

TEST(FedText, StreamsAsTheWholeTextStreams) {
    std::vector<std::string> texts = fed_example_programs();
    texts.push_back(fed_clifford_lines(3000));
    texts.push_back(fed_clifford_lines(3000) + "gate g a { h a; }\n");  // declined at its end
    texts.push_back("OPENQASM 3.0;\nqubit[2] q;\nh q[0];\nx $1;\n");  // a physical qubit: declined
    // Line ends of carriage returns alone, a comment on each line, long enough for stretches.
    std::string returns;
    for (const char c : fed_clifford_lines(3000)) returns += c == '\n' ? std::string(" // gate\r") : std::string(1, c);
    texts.push_back(returns);
    for (const std::string& text : fed_refused_texts()) texts.push_back(text);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string whole = fed_streamed_whole(texts[i]);
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, FedText::kPiece}) {
            EXPECT_EQ(fed_streamed_fed(texts[i], piece), whole) << "text " << i << ", piece " << piece;
        }
    }
    // One that is read on a thread of its own, its bytes let go behind it.
    const std::string big = fed_clifford_lines(80000);
    ASSERT_GT(big.size(), std::size_t{1} << 20);
    EXPECT_EQ(fed_streamed_fed(big, FedText::kPiece), fed_streamed_whole(big));
}

// The fed text's resident bytes, counted by the kernel, at their most while `text` streams
// through the worker's road (the plain calls' gates apart).
std::size_t fed_most_resident_bytes(const std::string& text) {
    FedTestFeed feed(text, FedText::kPiece);
    auto fed = FedText::reserve(text.size(), feed);
    if (!fed) return 0;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> pages((text.size() + page - 1) / page);
    std::size_t most = 0;
    const auto count = [&] {
        if (mincore(const_cast<char*>(fed->whole().data()), text.size(), pages.data()) != 0) return false;
        std::size_t resident = 0;
        for (const unsigned char p : pages) resident += p & 1;
        most = std::max(most, resident * page);
        return true;
    };
    auto streamed = qasm_stream_program(
        *fed, {}, [&](std::span<const Op>, std::uint32_t) { return count(); },
        [&](std::span<const PlainGate>, std::uint32_t) { return count(); });
    return streamed ? most : 0;
}

// The bytes held behind and ahead of the stretch taken are bounded (those let go together,
// about two pieces filled ahead, the stretches read ahead), not a share of the text: a text
// twice as long holds no more.
TEST(FedText, ItsResidentBytesDoNotGrowWithTheText) {
    const std::size_t bound = std::size_t{768} << 10;
    for (const std::size_t lines : {std::size_t{200000}, std::size_t{400000}}) {
        const std::string text = fed_clifford_lines(lines);
        ASSERT_GT(text.size(), 3 * bound) << lines;
        const std::size_t most = fed_most_resident_bytes(text);
        EXPECT_GT(most, 0u) << lines;
        EXPECT_LE(most, bound) << lines << " lines, " << text.size() << " bytes";
    }
}

TEST(FedText, AFillingThatFailsEndsTheStreamWithItsDiagnostic) {
    const std::string text = fed_clifford_lines(200);
    const std::string failed = "! the program text did not arrive whole [Q001]";
    {
        FedTestFeed feed(text, 100);
        feed.fail_at_ = 1000;
        auto fed = FedText::reserve(text.size(), feed, 100);
        QasmTokenStream stream(*fed);
        const auto tokens = fed_stream_records(stream, 512);
        ASSERT_FALSE(tokens.empty());
        EXPECT_EQ(tokens.back(), failed);
        EXPECT_TRUE(fed->failed());
    }
    // A feed longer or shorter than the size it was given is not that text.
    for (const std::size_t size : {text.size() - 1, text.size() + 1}) {
        FedTestFeed feed(text, 64);
        auto fed = FedText::reserve(size, feed, 64);
        QasmTokenStream stream(*fed);
        const auto tokens = fed_stream_records(stream, 512);
        ASSERT_FALSE(tokens.empty());
        EXPECT_EQ(tokens.back(), failed) << size;
    }
    // A word the reader asked to fail on, wherever the pieces cut it.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
        const std::string named = text + "// the word inp" + "ut\n";
        FedTestFeed feed(named, piece);
        auto fed = FedText::reserve(named.size(), feed, piece);
        fed->fail_on("input");
        EXPECT_FALSE(fed->fill_to(named.size())) << piece;
        EXPECT_TRUE(fed->failed());
    }
}

// A text that fills on its own thread gives the lexer the very tokens, and fails where the
// filling on the lexer's thread fails: the feed failing, a size one short or one over, a word
// to fail on in its last piece (which the thread may fill before the lexer asks for it).
TEST(FedText, AFillingOnItsOwnThreadReadsAndFailsAsOnTheLexersThread) {
    const std::string text = fed_clifford_lines(2000);
    for (const std::size_t piece : {std::size_t{7}, std::size_t{4096}}) {
        FedTestFeed feed(text, piece);
        auto fed = FedText::reserve(text.size(), feed, piece);
        ASSERT_TRUE(fed->start_filling_thread());
        QasmTokenStream stream(*fed);
        EXPECT_EQ(fed_stream_records(stream, 512), fed_whole_records(text, 512)) << piece;
        fed->stop_filling_thread();
    }
    const std::string failed = "! the program text did not arrive whole [Q001]";
    struct Case {
        std::size_t size_change;  // 0, or the size given one short (-1) or one over (+1)
        std::size_t fail_at;
        std::string tail;
    };
    const std::vector<Case> cases = {{0, text.size() / 2, ""},
                                     {static_cast<std::size_t>(-1), std::string::npos, ""},
                                     {1, std::string::npos, ""},
                                     {0, std::string::npos, "// inp" "ut\n"}};
    for (const Case& c : cases) {
        const std::string named = text + c.tail;
        FedTestFeed feed(named, 4096);
        feed.fail_at_ = c.fail_at;
        auto fed = FedText::reserve(named.size() + c.size_change, feed, 4096);
        fed->fail_on("input");
        ASSERT_TRUE(fed->start_filling_thread());
        QasmTokenStream stream(*fed);
        const auto tokens = fed_stream_records(stream, 512);
        ASSERT_FALSE(tokens.empty());
        EXPECT_EQ(tokens.back(), failed) << c.fail_at << " " << c.tail;
        EXPECT_TRUE(fed->failed());
        fed->stop_filling_thread();
    }
    // Through the streamed reading of a text read ahead, which fills it on its own thread: the
    // same stretches, or a decline.
    const std::string big = fed_clifford_lines(80000);
    for (const std::string& tail : {std::string(""), std::string("// inp" "ut\n")}) {
        const std::string named = big + tail;
        FedTestFeed feed(named, FedText::kPiece);
        auto fed = FedText::reserve(named.size(), feed, FedText::kPiece);
        fed->fail_on("input");
        std::vector<std::string> taken;
        auto streamed = qasm_stream_program(*fed, {}, [&](std::span<const Op> ops, std::uint32_t declared) {
            taken.push_back(std::to_string(ops.size()) + "/" + std::to_string(declared));
            return true;
        });
        EXPECT_EQ(fed_stream_answer(streamed, taken), tail.empty() ? fed_streamed_whole(big) : "declined");
    }
}

}  // namespace

namespace {

// A feed of the test's text that tells each read to a waiting test.
class FedWatchedFeed : public QasmTextFeed {
public:
    explicit FedWatchedFeed(std::string text) : text_(std::move(text)) {}
    std::optional<std::size_t> read(char* to, std::size_t room) override {
        std::lock_guard lock(lock_);
        ++reads_;
        if (at_ >= fail_at_) {
            failed_ = true;
            read_.notify_all();
            return std::nullopt;
        }
        const std::size_t n = std::min(room, text_.size() - at_);
        std::memcpy(to, text_.data() + at_, n);
        at_ += n;
        read_.notify_all();
        return n;
    }
    // Waits until `bytes` are read or the feed failed (a stuck filling fails the test, not hangs it).
    bool wait_for(std::size_t bytes) {
        std::unique_lock lock(lock_);
        return read_.wait_for(lock, std::chrono::seconds(60), [&] { return failed_ || at_ >= bytes; });
    }
    std::size_t reads() {
        std::lock_guard lock(lock_);
        return reads_;
    }
    std::size_t fail_at_ = std::string::npos;

private:
    std::string text_;
    std::size_t at_ = 0;
    std::size_t reads_ = 0;
    bool failed_ = false;
    std::mutex lock_;
    std::condition_variable read_;
};

}  // namespace

// Asking ahead fills on the text's own thread with nobody waiting, a piece past what is asked,
// and fails there as a fill_to would; with no such thread it reads nothing.
TEST(FedText, AskingAheadFillsOnItsOwnThreadWithoutWaiting) {
    const std::string text = fed_clifford_lines(2000);
    const std::size_t piece = 1024;
    ASSERT_GT(text.size(), 8 * piece);
    {
        FedWatchedFeed feed(text);
        auto fed = FedText::reserve(text.size(), feed, piece);
        fed->ask_ahead(4 * piece);
        EXPECT_EQ(feed.reads(), 0u);
        EXPECT_EQ(fed->filled(), 0u);
    }
    {
        FedWatchedFeed feed(text);
        auto fed = FedText::reserve(text.size(), feed, piece);
        ASSERT_TRUE(fed->start_filling_thread());
        fed->ask_ahead(2 * piece);
        ASSERT_TRUE(feed.wait_for(3 * piece));
        // Asked below what was asked, then past the end: the whole text, and no more.
        fed->ask_ahead(piece);
        fed->ask_ahead(text.size() * 2);
        ASSERT_TRUE(feed.wait_for(text.size()));
        EXPECT_TRUE(fed->fill_to(text.size()));
        EXPECT_TRUE(fed->complete());
        EXPECT_EQ(fed->whole(), text);
        fed->stop_filling_thread();
    }
    // The feed failing, or a word to fail on, in the stretch asked ahead.
    for (const bool word : {false, true}) {
        std::string named = text;
        if (word) named.replace(5 * piece / 2, 6, "input ");
        FedWatchedFeed feed(named);
        if (!word) feed.fail_at_ = 2 * piece;
        auto fed = FedText::reserve(named.size(), feed, piece);
        fed->fail_on("input");
        ASSERT_TRUE(fed->start_filling_thread());
        fed->ask_ahead(3 * piece);
        EXPECT_FALSE(fed->fill_to(4 * piece)) << word;
        EXPECT_TRUE(fed->failed()) << word;
        fed->stop_filling_thread();
    }
}
