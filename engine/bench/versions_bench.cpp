// The version history at the size of a long working session: 500 versions of a 100-line program
// (seeded one-line edits, every tenth a proposal, some merges), made with a fixed key. Each
// figure is printed beside its floor, measured in the same run:
// - "log" (500 digests, 500 seals verified, 500 diffs) beside 500 times canonical JSON, BLAKE3
//   and a libsodium verify, plus the same 500 diffs: at most 1.5 times;
// - "blame" of the newest version beside the diffs of the parent links it follows: at most 2
//   times;
// - "commit" (read the arguments, make, seal, write the answer) beside a plain parse and dump of
//   the same texts: at most 3 times, and under 50 ms, as it runs on the window's thread.
#include "timing.hpp"
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "core/line_diff.hpp"
#include "core/splitmix.hpp"
#include "json/json_text.hpp"
#include "json/json_write.hpp"
#include "process_support.hpp"
#include "receipt/receipt.hpp"
#include "versions/accept.hpp"
#include "versions/command.hpp"
#include "versions/make.hpp"
#include "versions/reports.hpp"

namespace {

using namespace vop;
using namespace vop::versions;

double seconds(const std::function<void()>& work, int repeats = 5) { return vop_bench::best_seconds(work, repeats); }

void line(const char* what, double took, double reference, double limit) {
    std::printf("%-44s %9.5f s  floor %9.5f s  ratio %6.3f  limit %4.2f  %s\n", what, took, reference, took / reference,
                limit, took / reference <= limit ? "ok" : "OVER");
}

SigningKey fixed_key() {
    std::array<std::uint8_t, 32> seed{};
    seed.fill(42);
    return signing_key_from_seed(seed);
}

std::string edited(const std::string& source, std::uint64_t& rng) {
    auto lines = split_lines(source);
    std::vector<std::string> out(lines.begin(), lines.end());
    const std::size_t at = 2 + splitmix64_next(rng) % (out.size() - 2);
    out[at] = "rz(" + std::to_string(splitmix64_next(rng) % 1000) + ") q[" + std::to_string(splitmix64_next(rng) % 5) + "];";
    std::string text;
    for (std::size_t i = 0; i < out.size(); ++i) text += (i ? "\n" : "") + out[i];
    return text;
}

std::vector<Version> build_history(const SigningKey& key) {
    std::string program = "OPENQASM 3.0;\nqubit[5] q;";
    for (int i = 0; i < 98; ++i) program += "\nh q[" + std::to_string(i % 5) + "];";
    std::uint64_t rng = 24;
    auto h = *start_history(program, By{AuthorKind::person, "bench"}, std::nullopt, 1, key);
    std::string side;  // a second line of work, merged back now and then
    while (h.size() < 500) {
        const std::string head = h.back().id;
        const std::size_t n = h.size();
        const std::string next = edited(h.back().source, rng);
        if (n % 10 == 0) {
            (void)accept_proposal(h, head, next, {0}, {}, By{AuthorKind::assistant, "model"}, std::nullopt, n, key);
        } else if (n % 25 == 3) {
            side = head;
            (void)commit_version(h, h[n - 2].id, edited(h[n - 2].source, rng), By{AuthorKind::person, "other"},
                                 std::nullopt, n, key);
        } else if (n % 25 == 4 && !side.empty()) {
            (void)merge_versions(h, side, h.back().id, next, By{AuthorKind::person, "bench"}, "merge", n, key);
        } else {
            (void)commit_version(h, head, next, By{AuthorKind::person, "bench"}, std::nullopt, n, key);
        }
    }
    return h;
}

}  // namespace

int main() {
    if (sodium_init() < 0) return 1;
    std::printf("load %.2f\n", vop_test::one_minute_load());
    const SigningKey key = fixed_key();
    const auto history = build_history(key);
    const Json history_doc = history_answer(history, "v0")["history"];

    // log
    const Json log_args = Json{{"history", history_doc}};
    // Nine rounds each: on a loaded machine five left the best of either a few percent astray.
    const double log = seconds([&] { (void)run_history_op("log", log_args, key); }, 9);
    const double log_floor = seconds([&] {
        for (const Version& v : history) {
            Json bound = Json::object();
            bound["parents"] = v.parents;
            bound["source"] = v.source;
            bound["by"] = by_json(v.by);
            bound["how"] = how_name(v.how);
            bound["note"] = v.note ? Json(*v.note) : Json(nullptr);
            bound["review"] = v.review ? review_json(*v.review) : Json(nullptr);
            bound["at"] = v.at;
            std::string text = "vop:quantum-history-version";
            text.push_back('\x01');
            canonical_json(bound, text);
            const Digest32 d = blake3(text);
            const auto sig = *lower_hex_decode((*v.seal)["signature"].get<std::string>(), 64);
            const auto digest = *lower_hex_decode((*v.seal)["digest"].get<std::string>(), 32);
            volatile int r = crypto_sign_verify_detached(sig.data(), digest.data(), 32, key.public_key.data());
            (void)r;
            (void)d;
            const std::string_view base =
                v.parents.empty() ? std::string_view() : std::string_view(history[*find_version(history, v.parents[0])].source);
            (void)diff_texts(base, v.source);
        }
    }, 9);
    line("log of 500 versions", log, log_floor, 1.5);

    // blame
    const std::string newest = history.back().id;
    const double blame = seconds([&] { (void)blame_lines(history, newest); }, 15);
    const double blame_floor = seconds([&] {
        for (const Version& v : history) {
            const auto lines = split_lines(v.source);
            for (const std::string& p : v.parents) {
                (void)diff_lines(split_lines(history[*find_version(history, p)].source), lines);
            }
        }
    }, 15);
    line("blame of the newest version", blame, blame_floor, 2.0);

    // commit
    std::uint64_t edit_seed = 5;
    const std::string args_text =
        compact_json_text(Json{{"history", history_doc}, {"parent", newest}, {"source", edited(history.back().source, edit_seed)},
                               {"by", {{"kind", "person"}}}, {"at", 1000}});
    std::string answer_text;
    const double commit = seconds([&] {
        auto args = read_json_text(args_text);
        auto answer = run_history_op("commit", *args, key);
        answer_text = compact_json_text(*answer);
    });
    const Json answer_doc = Json::parse(answer_text);
    const double commit_floor = seconds([&] {
        const Json a = Json::parse(args_text);
        (void)a;
        (void)answer_doc.dump();
    });
    line("commit onto 500 versions", commit, commit_floor, 3.0);
    std::printf("%-44s %9.5f s  limit 0.05 s  %s\n", "commit on the window's thread", commit, commit <= 0.05 ? "ok" : "OVER");
    return 0;
}
