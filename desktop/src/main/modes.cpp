#include "main/modes.hpp"

#include <istream>
#include <iterator>
#include <ostream>

#include "main/check.hpp"
#include "main/updates.hpp"
#include "main/window_start.hpp"
#include "main/worker.hpp"
#include "core/result.hpp"

namespace vop::desktop {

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
    switch (choose_mode(args)) {
        case Mode::Worker: {
            // The parent closes the stream when the whole job is written; read to its end.
            std::string input;
            bool read_failed = false;
            input.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (in.bad()) read_failed = true;
            out << (read_failed ? worker_read_failure("standard input could not be read") : worker_answer(input));
            out.flush();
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
