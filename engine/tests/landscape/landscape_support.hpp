// Helpers of the landscape tests: states from their text, programs that must read.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>

#include <deque>
#include <memory>

#include "landscape/host/handle.hpp"
#include "landscape/job/record.hpp"
#include "landscape/program/reader.hpp"

namespace vop::landscape::testing {

inline State state_of(std::string_view text) {
    State s;
    for (char c : text) s.push_back(c == '+' ? 1 : c == '-' ? -1 : 0);
    return s;
}

inline LandscapeProgram must_read(std::string_view text) {
    auto read = parse_landscape_program(text);
    if (!read) ADD_FAILURE() << "refused: " << program_error_text(read.error()) << "\n" << text;
    return read ? std::move(read).value() : LandscapeProgram{};
}

// A job of a program text, with its problem, as the runner would hand it on.
inline LandscapeJob job_of(std::string_view text) {
    LandscapeJob job;
    job.program = must_read(text);
    job.problem = LandscapeProblem::from_model(job.program.model);
    job.operation = "run";
    return job;
}

// The ways a test member lies, each one the host's checks or audits must catch.
enum class Lie { none, fail, wrong_count, bad_draws, other_seed, bad_cell, no_rest_fixed_point, extra_sweep };

// A member that answers as the reference does, then lies as told; declares what it is told and
// reads out the meter readings queued for it.
class TestMember final : public LandscapeMember {
public:
    Lie lie = Lie::none;
    DeclaredCapacity declared;
    std::string notes_text;
    std::deque<std::optional<MeterReading>> readings;
    int sample_calls = 0;
    std::vector<std::size_t> call_sizes;

    std::string key() const override { return "test:liar"; }
    std::string member_class() const override { return "test"; }
    std::string description() const override { return "A member that lies for the tests."; }
    Result<KernelAnswer> settle(const LandscapeProblem& problem, const State& start, std::uint32_t sweeps) override {
        if (lie == Lie::fail) return fail("the board is unplugged");
        auto answer = settle_reference(problem, start, sweeps);
        if (lie == Lie::no_rest_fixed_point) {
            answer.ending = 0;
            if (!answer.state.empty()) answer.state[0] = answer.state[0] == 1 ? -1 : 1;
        }
        if (lie == Lie::extra_sweep) ++answer.sweeps;
        return answer;
    }
    Result<std::vector<KernelAnswer>> sample(const LandscapeProblem& problem, const std::vector<ChainStart>& chains,
                                             const std::vector<double>& schedule) override {
        ++sample_calls;
        call_sizes.push_back(chains.size());
        if (lie == Lie::fail) return fail("the board is unplugged");
        std::vector<KernelAnswer> answers;
        for (const auto& c : chains)
            answers.push_back(sample_reference(problem, c.state, schedule, lie == Lie::other_seed ? c.seed + 1 : c.seed));
        if (lie == Lie::wrong_count && !answers.empty()) answers.pop_back();
        if (lie == Lie::bad_draws && !answers.empty()) answers.back().draws += 1;
        if (lie == Lie::bad_cell && !answers.empty() && !answers.back().state.empty()) answers.back().state[0] = 5;
        return answers;
    }
    std::optional<MeterReading> meter_reading() override {
        if (readings.empty()) return std::nullopt;
        auto r = readings.front();
        readings.pop_front();
        return r;
    }
    DeclaredCapacity capacity() const override { return declared; }
    std::string notes() const override { return notes_text; }
};

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vop-landscape-XXXXXX").string();
        if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace vop::landscape::testing
