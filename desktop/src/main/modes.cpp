#include "main/modes.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <ios>
#include <iostream>
#include <istream>
#include <ostream>
#include <system_error>

#include "equiv/job_services.hpp"
#include "landscape/stored/hooks.hpp"
#include "main/check.hpp"
#include "main/job_file.hpp"
#include "main/updates.hpp"
#include "main/window_start.hpp"
#include "main/worker.hpp"
#include "core/result.hpp"
#include "mitigate/job_services.hpp"
#include "pipeline/job_services.hpp"
#include "planner/hooks.hpp"
#include "verdict/job_services.hpp"

namespace vop::desktop {

namespace {

// The system's description of a failed read, as a lower-case sentence.
std::string system_words(const std::error_code& code) {
    std::string words = code.message();
    if (!words.empty()) words[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0])));
    return words;
}

// The stream to its end, a block at a time straight into the text: when the stream is standard
// input on a file, the file's size is the text's first room, so a large job is neither copied
// nor zeroed again as it grows.
std::string read_to_end(std::istream& in) {
    std::string text;
    std::size_t room = std::size_t{1} << 16;
    struct stat file{};
    if (&in == &std::cin && fstat(0, &file) == 0 && S_ISREG(file.st_mode) && file.st_size > 0) {
        room = static_cast<std::size_t>(file.st_size) + 1;
    }
    std::streambuf* buffer = in.rdbuf();
    std::size_t size = 0;
    while (buffer != nullptr) {
        if (size == text.size()) text.resize(std::max(room, 2 * text.size()));
        const std::streamsize got = buffer->sgetn(text.data() + size, static_cast<std::streamsize>(text.size() - size));
        if (got <= 0) break;
        size += static_cast<std::size_t>(got);
    }
    text.resize(size);
    return text;
}

int failed(std::ostream& err, std::string_view mode, std::string_view reason) {
    err << mode << " failed: " << reason << '\n';
    err.flush();
    return 1;
}

}  // namespace

Mode choose_mode(std::span<const std::string> args) {
    if (args.empty()) return Mode::Window;
    const std::string& word = args.front();
    if (word == "worker") return Mode::Worker;
    if (word == "check") return Mode::Check;
    if (word == "update-status") return Mode::UpdateStatus;
    if (word == "verify-update") return Mode::VerifyUpdate;
    return Mode::Window;
}

int run_desktop(std::span<const std::string> args, std::istream& in, std::ostream& out, std::ostream& err) {
    equiv::install_job_services();
    mitigate::install_job_services();
    pipeline::install_job_services();
    verdict::install_job_services();
    planner::install_planner_hooks();
    landscape::install_landscape_checks();
    switch (choose_mode(args)) {
        case Mode::Worker: {
            const AnswerSink sink = [&](std::string_view piece) {
                out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            };
            // A job in a file whose long program streams is read a block at a time, never whole.
            if (&in != &std::cin || !write_job_file_answer(0, sink, AfterAnswer::LeaveToExit)) {
                // The parent closes the stream when the whole job is written; read to its end.
                std::string input;
                std::string unreadable;
                try {
                    input = read_to_end(in);
                    if (in.bad()) unreadable = "standard input could not be read";
                } catch (const std::ios_base::failure& e) {
                    unreadable = "standard input could not be read: " + system_words(e.code());
                }
                if (unreadable.empty()) {
                    write_worker_answer(input, sink, AfterAnswer::LeaveToExit);
                } else {
                    sink(worker_read_failure(unreadable));
                }
            }
            out.flush();
            // An answer that reached no one is no answer: the parent must see a failed worker.
            if (!out) return failed(err, "worker", "the answer could not be written to standard output");
            return 0;
        }
        case Mode::Check:
            return run_check(out, err);
        case Mode::UpdateStatus:
            return update_status_mode(out, err);
        case Mode::VerifyUpdate:
            return verify_update_mode(args.subspan(1), out, err);
        case Mode::Window:
            break;
    }
    remember_arguments(std::vector<std::string>(args.begin(), args.end()));
    return run_window_mode(err);
}

}  // namespace vop::desktop
