// A job read from its file a block at a time answers as the same bytes read whole: its long
// string's escapes undone across every block boundary, the document around it read as any job
// is, the answer the same (its elapsed time aside), and every job it cannot stream, and every
// job that does not arrive, left to the whole reading with its words.
#include "main/job_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "main/worker.hpp"
#include "worker_exe.hpp"

namespace vop::desktop {
namespace {

// A file of the test's, removed with it.
class JobFileOnDisk {
public:
    explicit JobFileOnDisk(const std::string& text) {
        static int count = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("vop-job-file-" + std::to_string(getpid()) + "-" + std::to_string(count++) + ".json");
        std::ofstream out(path_, std::ios::binary);
        out << text;
    }
    ~JobFileOnDisk() { std::filesystem::remove(path_); }
    std::string path() const { return path_.string(); }
    int open_read() const { return ::open(path_.c_str(), O_RDONLY); }

private:
    std::filesystem::path path_;
};

// A string with every escape and every UTF-8 length, long plain runs between.
std::string job_file_escaped_text() {
    return "OPENQASM 3.0;\\n// \\\"quoted\\\" \\\\ \\/ \\b\\f\\r\\t tab\\n" + std::string(40, 'a') +
           "\\u0041\\u00e9\\u20ac\\ud83d\\ude00 caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \\u0000 end\\n" +
           std::string(30, 'b') + "\\n";
}

std::string job_file_decoded_with_json(const std::string& job_file_job_text) {
    return Json::parse(job_file_job_text)["request"]["qasm"].get<std::string>();
}

// The string's text as the feed gives it, read `room` bytes at a time.
std::string job_file_fed_string(int fd, const ScannedJobFile& scanned, std::size_t block, std::size_t room) {
    JobStringFeed feed(fd, scanned.string_from, scanned.string_to, block);
    std::string text;
    std::vector<char> buffer(room);
    for (;;) {
        auto got = feed.read(buffer.data(), room);
        if (!got) return "failed";
        if (*got == 0) return text;
        text.append(buffer.data(), *got);
    }
}

// The job file scanned in blocks of `block` bytes, leaving out strings of `least` bytes or more.
auto job_file_scanned_in_blocks(int fd, std::size_t size, std::size_t block, std::size_t least) {
    JobFileReading reading;
    reading.block = block;
    reading.least_string = least;
    return scan_job_file(fd, 0, size, reading);
}

TEST(JobFile, TheStringsEscapesAreUndoneAcrossEveryBlockBoundary) {
    const std::string job = "{\"request\": {\"shots\": 1, \"qasm\": \"" + job_file_escaped_text() + "\", \"seed\": 2}, \"job_bytes\": 5}";
    const std::string expected = job_file_decoded_with_json(job);
    JobFileOnDisk file(job);
    const int fd = file.open_read();
    ASSERT_GE(fd, 0);
    for (std::size_t block = 1; block <= 40; ++block) {
        auto scanned = job_file_scanned_in_blocks(fd, job.size(), block, 8);
        ASSERT_TRUE(scanned) << block;
        EXPECT_EQ(scanned->text_bytes, expected.size()) << block;
        EXPECT_EQ(job.substr(scanned->string_from, scanned->string_to - scanned->string_from), job_file_escaped_text());
        const Json document = Json::parse(scanned->document);
        EXPECT_EQ(document["request"]["qasm"], std::string(kLeftOutString)) << block;
        EXPECT_EQ(document["request"]["seed"], 2);
        EXPECT_EQ(document["job_bytes"], 5);
        EXPECT_TRUE(left_out_string_is_program(document));
        for (const std::size_t room : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, std::size_t{4096}}) {
            EXPECT_EQ(job_file_fed_string(fd, *scanned, block, room), expected) << "block " << block << ", room " << room;
        }
    }
    close(fd);
}


// The document keeps every other string byte for byte, escapes and all, wherever the blocks cut
// it (a short one cut by a block is read again from the file), and a second long string whole.
TEST(JobFile, TheDocumentKeepsEveryOtherStringAsWritten) {
    const std::string program = job_file_escaped_text();
    const std::string second = "\\\"second\\\" " + std::string(30, 'z') + " \\u00e9";
    const std::string before = "{\"request\": {\"name\": \"a \\\"short\\\" one \\u20ac\", \"qasm\": \"";
    const std::string after = "\", \"method\": \"stabilizer\", \"note\": \"" + second +
                              "\", \"\": \"\", \"shots\": 1}, \"job_bytes\": 5}";
    const std::string job = before + program + after;
    const std::string expected = before + std::string(kLeftOutWritten) + after;
    JobFileOnDisk file(job);
    const int fd = file.open_read();
    ASSERT_GE(fd, 0);
    for (std::size_t block = 1; block <= job.size() + 1; ++block) {
        auto scanned = job_file_scanned_in_blocks(fd, job.size(), block, 40);
        ASSERT_TRUE(scanned) << block;
        EXPECT_EQ(scanned->document, expected) << block;
        EXPECT_EQ(scanned->text_bytes, job_file_decoded_with_json(job).size()) << block;
    }
    close(fd);
}

// A string is left out from `least_string` bytes as written (escapes counted as written), one
// byte short of it kept, whatever block it ends in.
TEST(JobFile, AStringIsLeftOutFromItsLeastLengthOn) {
    const std::size_t least = 24;
    for (const std::size_t length : {least - 1, least, least + 1}) {
        const std::string text = "h\\n" + std::string(length - 3, 'x');
        const std::string before = "{\"request\": {\"qasm\": \"";
        const std::string after = "\"}}";
        const std::string job = before + text + after;
        JobFileOnDisk file(job);
        const int fd = file.open_read();
        ASSERT_GE(fd, 0);
        for (std::size_t block = 1; block <= job.size() + 1; ++block) {
            auto scanned = job_file_scanned_in_blocks(fd, job.size(), block, least);
            ASSERT_EQ(scanned.has_value(), length >= least) << length << ", block " << block;
            if (!scanned) continue;
            EXPECT_EQ(scanned->document, before + std::string(kLeftOutWritten) + after) << block;
            EXPECT_EQ(scanned->text_bytes, length - 1) << block;
        }
        close(fd);
    }
}
// Lines of every length up to past two blocks of 16, each ending in `\n`, some with a `\\`
// before an `n` or another escape at each place a block of 16 can cut it.
std::string job_file_many_lines_text() {
    std::string text;
    for (std::size_t length = 0; length < 40; ++length) {
        for (std::size_t kind = 0; kind < 4; ++kind) {
            std::string line(length, static_cast<char>('a' + length % 26));
            if (kind == 1 && length >= 2) line.replace(length / 2, 2, "\\\\n");   // `\\` then an `n`
            if (kind == 2 && length >= 2) line.replace(length / 3, 2, "\\\"");     // `\"`
            if (kind == 3 && length >= 6) line.replace(length - 6, 6, "\\u00e9");  // `\u00e9`
            text += line + "\\n";
        }
        text += "\\n\\n";
    }
    return text;
}

TEST(JobFile, RunsOfLineEndsAreUndoneAsJsonReadsThem) {
    const std::string job = "{\"request\": {\"qasm\": \"" + job_file_many_lines_text() + "\"}}";
    const std::string expected = job_file_decoded_with_json(job);
    JobFileOnDisk file(job);
    const int fd = file.open_read();
    ASSERT_GE(fd, 0);
    for (const std::size_t block : {std::size_t{16}, std::size_t{17}, std::size_t{31}, std::size_t{64}, std::size_t{4096}}) {
        auto scanned = job_file_scanned_in_blocks(fd, job.size(), block, 16);
        ASSERT_TRUE(scanned) << block;
        EXPECT_EQ(scanned->text_bytes, expected.size()) << block;
        for (const std::size_t room : {std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{17}, std::size_t{33},
                                       std::size_t{4096}}) {
            EXPECT_EQ(job_file_fed_string(fd, *scanned, block, room), expected) << "block " << block << ", room " << room;
        }
    }
    close(fd);
}

// Each byte that ends a plain run, at every place of two blocks of 32 (and of 16), after a run
// of plain bytes and `\n` escapes: the count of decoded bytes as JSON's own reading gives it, and
// what JSON refuses refused.
TEST(JobFile, EveryStopIsMetAtEveryPlaceOfAWideBlock) {
    struct Stop {
        std::string bytes;
        bool sound;
    };
    const std::vector<Stop> stops = {
        {"\\\"", true}, {"\\\\n", true}, {"\\t", true}, {"\xc3\xa9", true}, {"\x01", false}, {"\x1f", false},
        {"\\q", false}, {"\xff", false}, {"\x7f", true},
    };
    for (const Stop& stop : stops) {
        for (std::size_t place = 0; place < 72; ++place) {
            std::string text;
            for (std::size_t i = 0; i < place; ++i) text += i % 7 == 6 ? "\\n" : std::string(1, static_cast<char>('a' + i % 26));
            text += stop.bytes + std::string(70, 'z') + "\\n";
            const std::string job = "{\"request\": {\"qasm\": \"" + text + "\"}}";
            JobFileOnDisk file(job);
            const int fd = file.open_read();
            ASSERT_GE(fd, 0);
            auto scanned = job_file_scanned_in_blocks(fd, job.size(), 4096, 16);
            close(fd);
            const Json oracle = Json::parse(job, nullptr, false);
            ASSERT_EQ(scanned.has_value(), stop.sound) << "place " << place << ", stop " << stop.bytes;
            ASSERT_EQ(!oracle.is_discarded(), stop.sound) << "place " << place << ", stop " << stop.bytes;
            if (stop.sound) {
                EXPECT_EQ(scanned->text_bytes, oracle["request"]["qasm"].get<std::string>().size())
                    << "place " << place << ", stop " << stop.bytes;
            }
        }
    }
}

TEST(JobFile, OnlyASoundStringOfTheRequestsProgramIsLeftOut) {
    const std::string body = std::string(20, 'x');
    struct Case {
        std::string job;
        bool scanned;     // scan_job_file answers
        bool program;     // the string left out is the request's "qasm"
    };
    const std::vector<Case> cases = {
        {"{\"request\": {\"qasm\": \"" + body + "\"}}", true, true},
        {"{\"request\": {\"qasm\": \"short\"}}", false, false},  // nothing long enough
        {"{\"request\": {\"name\": \"" + body + "\", \"qasm\": \"h\"}}", true, false},
        {"{\"qasm\": \"" + body + "\"}", true, false},
        {"{\"request\": {\"qasm\": \"" + body + "\"}, \"x\": \"\\u0001vop: the program read from the job file\\u0001\"}",
         true, false},
        {"{\"request\": {\"qasm\": \"" + body + "\x01\"}}", false, false},       // a raw control character
        {"{\"request\": {\"qasm\": \"" + body + "\\x\"}}", false, false},        // no such escape
        {"{\"request\": {\"qasm\": \"" + body + "\\u12G4\"}}", false, false},    // not hex
        {"{\"request\": {\"qasm\": \"" + body + "\\udc00\"}}", false, false},    // a low surrogate alone
        {"{\"request\": {\"qasm\": \"" + body + "\\ud800a\"}}", false, false},   // a high one alone
        {"{\"request\": {\"qasm\": \"" + body + "\\ud800\\u0041\"}}", false, false},
        {"{\"request\": {\"qasm\": \"" + body + "\xc0\x80\"}}", false, false},   // an overlong form
        {"{\"request\": {\"qasm\": \"" + body + "\xed\xa0\x80\"}}", false, false},  // a surrogate in UTF-8
        {"{\"request\": {\"qasm\": \"" + body + "\xf4\x90\x80\x80\"}}", false, false},  // past U+10FFFF
        {"{\"request\": {\"qasm\": \"" + body + "\xe2\x82\"}}", false, false},   // cut short
        {"{\"request\": {\"qasm\": \"" + body, false, false},                    // never closed
    };
    for (const Case& c : cases) {
        JobFileOnDisk file(c.job);
        const int fd = file.open_read();
        ASSERT_GE(fd, 0);
        for (const std::size_t block : {std::size_t{3}, std::size_t{4096}}) {
            JobFileReading reading;
            reading.block = block;
            reading.least_string = 16;
            auto scanned = scan_job_file(fd, 0, c.job.size(), reading);
            EXPECT_EQ(scanned.has_value(), c.scanned) << c.job;
            if (scanned && c.scanned) {
                auto document = read_json_text(scanned->document);
                EXPECT_EQ(document && left_out_string_is_program(*document), c.program) << c.job;
            }
        }
        close(fd);
        // What the scan refuses, the whole reading refuses too.
        if (!c.scanned && c.job.find(body) != std::string::npos && c.job.find("short") == std::string::npos) {
            EXPECT_TRUE(Json::parse(worker_answer(c.job)).contains("error")) << c.job;
        }
    }
}

// The answer's text with its elapsed time left out.
std::string job_file_answer_without_time(const std::string& text) {
    Json answer = Json::parse(text, nullptr, false);
    if (answer.is_object() && answer.contains("result") && answer["result"].is_object()) answer["result"].erase("elapsed_ms");
    return answer.dump();
}

// A Clifford program of `lines` gate lines on 12 qubits.
std::string job_file_clifford_program(std::size_t lines) {
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[12] q;\nbit[12] c;\n";
    for (std::size_t i = 0; i < lines; ++i) {
        const std::size_t a = (i * 5) % 12;
        const std::size_t b = (a + 1 + i % 11) % 12;
        switch (i % 4) {
            case 0: text += "h q[" + std::to_string(a) + "];\n"; break;
            case 1: text += "s q[" + std::to_string(a) + "];\n"; break;
            case 2: text += "cz q[" + std::to_string(a) + "], q[" + std::to_string(b) + "];\n"; break;
            default: text += "cx q[" + std::to_string(a) + "], q[" + std::to_string(b) + "];\n"; break;
        }
    }
    return text + "c = measure q;\n";
}

std::string job_file_job_text(const Json& request, std::uint64_t job_bytes = std::uint64_t{1} << 30) {
    return Json{{"request", request}, {"job_bytes", job_bytes}}.dump();
}

std::vector<std::string> job_file_example_programs() {
    std::vector<std::string> texts;
#ifdef VOP_VECTORS_DIR
    const std::filesystem::path folder = std::filesystem::path(VOP_VECTORS_DIR) / "openqasm-examples";
    if (!std::filesystem::exists(folder)) return texts;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".qasm") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
#endif
    return texts;
}

// Each job answered from its file, in the readings given, as worker_answer answers its bytes;
// how many were answered from the file.
std::size_t job_file_expect_answers_as_whole(const std::vector<std::string>& jobs, const std::vector<JobFileReading>& readings) {
    std::size_t streamed = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const std::string whole = job_file_answer_without_time(worker_answer(jobs[i]));
        JobFileOnDisk file(jobs[i]);
        for (const JobFileReading& reading : readings) {
            const int fd = file.open_read();
            EXPECT_GE(fd, 0);
            std::string answer;
            const bool answered = write_job_file_answer(fd, [&](std::string_view piece) { answer += piece; },
                                                        AfterAnswer::Free, reading);
            EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0) << "job " << i;
            close(fd);
            if (!answered) {
                EXPECT_EQ(answer, "") << "job " << i;
                continue;
            }
            ++streamed;
            EXPECT_EQ(answer.back(), '\n');
            EXPECT_EQ(job_file_answer_without_time(answer), whole) << "job " << i << ", block " << reading.block << ", piece "
                                                         << reading.piece;
        }
    }
    return streamed;
}

std::vector<JobFileReading> job_file_small_readings() {
    return {JobFileReading{13, 16, 7}, JobFileReading{64, 16, 1}, JobFileReading{4096, 64, 4096}};
}

TEST(JobFile, TheExampleProgramsAnswerAsTheWholeText) {
    std::vector<std::string> jobs;
    for (const std::string& program : job_file_example_programs()) {
        jobs.push_back(job_file_job_text({{"qasm", program}, {"shots", 3}, {"seed", 5}, {"method", "stabilizer"}}));
    }
    if (jobs.empty()) GTEST_SKIP() << "the OpenQASM example programs are absent (openqasm-examples under VOP_VECTORS_DIR)";
    const std::string program = job_file_clifford_program(400);
    jobs.push_back(job_file_job_text({{"qasm", program}, {"shots", 3}, {"seed", 5}, {"method", "stabilizer"}}));
    EXPECT_GT(job_file_expect_answers_as_whole(jobs, job_file_small_readings()), 0u);
}

TEST(JobFile, JobsThatDoNotStreamAnswerAsTheWholeText) {
    const std::string program = job_file_clifford_program(300);
    const Json plain = {{"qasm", program}, {"shots", 4}, {"seed", 9}, {"method", "stabilizer"}};
    std::vector<std::string> jobs = {
        job_file_job_text(plain),
        // The program last, and observables asked for.
        job_file_job_text({{"method", "stabilizer"}, {"observables", Json::array({"Z0", "X1Z2"})}, {"qasm", program}}),
        // Each of these is left to the whole reading.
        job_file_job_text(plain, 1000),                                             // over the budget
        job_file_job_text({{"qasm", program + "// input\n"}, {"shots", 4}, {"method", "stabilizer"}}),
        job_file_job_text({{"qasm", program + "x $1;\n"}, {"shots", 4}, {"method", "stabilizer"}}),
        job_file_job_text({{"qasm", program + "gate g a { h a; }\ng q[0];\n"}, {"shots", 4}, {"method", "stabilizer"}}),
        job_file_job_text({{"qasm", program + "h q[0]\n"}, {"shots", 4}, {"method", "stabilizer"}}),      // a syntax error
        job_file_job_text({{"qasm", program + "h q[0];\n\"x\n"}, {"shots", 4}, {"method", "stabilizer"}}),  // a lexer's
        job_file_job_text({{"qasm", program}, {"shots", 4}, {"method", "statevector"}}),
        job_file_job_text({{"qasm", program}, {"shots", 4}, {"method", "stabilizer"}, {"noise", {{"depolarizing_1q", 0.01}}}}),
        job_file_job_text({{"qasm", program}, {"shots", 1.5}, {"method", "stabilizer"}}),
        job_file_job_text({{"qasm", program}, {"shots", 4}, {"method", "stabilizer"}, {"contract", {{"most_seconds", 1}}}}),
        "{\"request\": {\"qasm\": " + Json(program).dump() + ", \"qasm\": \"h\"}}",  // a name given twice
        "{\"request\": {\"qasm\": " + Json(program).dump() + ", \"shots\": }}",     // not JSON after the string
        "[" + Json(program).dump() + "]",
    };
    EXPECT_GT(job_file_expect_answers_as_whole(jobs, job_file_small_readings()), 0u);
}

// Through the worker process, whose file reading leaves out strings of 1 MiB or more: the
// answers of jobs that stream, and the exact words of jobs that do not arrive.
TEST(JobFile, TheWorkerProcessAnswersFromItsFileAsFromThePipe) {
    const std::string program = job_file_clifford_program(100000);
    ASSERT_GT(program.size(), std::size_t{1} << 20);
    const std::string escaped = Json(program).dump();
    const std::vector<std::string> jobs = {
        job_file_job_text({{"qasm", program}, {"shots", 2}, {"seed", 3}, {"method", "stabilizer"}}),
        "{\"request\": {\"qasm\": " + escaped + ", \"shots\": }}",
        "{\"request\": {\"qasm\": " + escaped.substr(0, escaped.size() - 1) + "\\q\"}}",
        "{\"request\": {\"qasm\": " + escaped.substr(0, escaped.size() - 1) + "\xff\"}}",
        job_file_job_text({{"qasm", program + "h q[0]\n"}, {"shots", 2}, {"method", "stabilizer"}}),
        // Declined late, in text filled ahead of the lexer: the usual road's answers.
        job_file_job_text({{"qasm", program + "// input\n"}, {"shots", 2}, {"seed", 3}, {"method", "stabilizer"}}),
        job_file_job_text({{"qasm", program + "x $1;\n"}, {"shots", 2}, {"seed", 3}, {"method", "stabilizer"}}),
    };
    // The words each refusal begins and ends with.
    const std::string at_column = "the job did not arrive: parse error at line 1, column ";
    const std::vector<std::pair<std::string, std::string>> words = {
        {"", ""},
        {at_column, "syntax error while parsing value - unexpected '}'; expected '[', '{', or a literal"},
        {at_column, "\\q'"},
        {"the job did not arrive: stream did not contain valid UTF-8 (byte " + std::to_string(jobs[3].find('\xff')) + ")",
         ""},
        {"line 100006: expected `;` [Q004]", ""},
        {"", ""},
        {"", ""},
    };
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        JobFileOnDisk file(jobs[i]);
        test::WorkerStreams streams;
        streams.input_file = file.path();
        const test::WorkerExit exit = test::run_worker_exe(streams);
        ASSERT_EQ(exit.status, 0) << exit.err;
        const std::string whole = worker_answer(jobs[i]);
        EXPECT_TRUE(job_file_answer_without_time(exit.out) == job_file_answer_without_time(whole)) << "job " << i;
        if (!words[i].first.empty()) {
            const Json answer = Json::parse(exit.out);
            ASSERT_TRUE(answer.contains("error")) << "job " << i;
            const std::string error = answer["error"].get<std::string>();
            EXPECT_TRUE(error.starts_with(words[i].first) && error.ends_with(words[i].second))
                << error.substr(0, 200) << " … " << error.substr(error.size() - std::min<std::size_t>(error.size(), 100));
        }
    }
}

}  // namespace
}  // namespace vop::desktop
