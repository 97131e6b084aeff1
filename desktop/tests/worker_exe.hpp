// Runs the built desktop executable in worker mode as its parent would: the job on standard
// input (text through a pipe, or a file such as "/" or "/dev/null"), standard output through a
// pipe or onto a file such as "/dev/full", standard error through a pipe.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vop::desktop::test {

struct WorkerStreams {
    std::optional<std::string> input_text;  // written through a pipe and closed
    std::string input_file = "/dev/null";   // standard input when there is no text
    std::string output_file;                // empty: standard output through a pipe
};

struct WorkerExit {
    std::string out;
    std::string err;
    int status = -1;  // the exit status, or -1 when the process did not exit by itself
    long peak_resident_kib = 0;  // the process's most resident memory, as the kernel counted it
};

WorkerExit run_worker_exe(const WorkerStreams& streams);

// The executable's one answer line for a job file (exit status and line checked).
std::string worker_answer_of_file(const std::string& path);

// The executable's answer, read as JSON, to a request under a 1 GiB budget sent through a pipe.
nlohmann::ordered_json worker_answer_of_request(const nlohmann::ordered_json& request);

}  // namespace vop::desktop::test
