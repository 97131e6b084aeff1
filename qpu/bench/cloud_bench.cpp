/*
 * Times three pieces of the cloud transports, each beside a simpler baseline over the same input:
 * request signing beside a plain hash, the task result reader beside the strict JSON reader, and
 * sample counting beside a strtoull loop. Inputs are generated in memory from fixed seeds, so runs
 * are comparable and no request is sent. The seconds, ratios and limits go into one flat JSON
 * object. The limits are only reported here; nothing in this code compares a ratio with its limit.
 */
#include "cloud_bench.hpp"

#include <cstdlib>
#include <random>

#include "cloud_tasks/sigv4.hpp"
#include "cloud_tasks/task_documents.hpp"
#include "json/ijson.hpp"
#include "sampler_v2/sampler_client.hpp"
#include "timing.hpp"

namespace {

using namespace vop::qpu;

std::string measurement_rows_text(std::size_t rows, std::size_t qubits) {
    std::mt19937_64 rng(30113);
    std::string text = "{\"measuredQubits\":[";
    for (std::size_t q = 0; q < qubits; ++q) {
        if (q) text.push_back(',');
        text.append(std::to_string(q));
    }
    text += "],\"measurements\":[";
    // A row takes two characters per qubit less one comma, plus two brackets and a separator: 42
    // for 20 qubits, within the 43 reserved. The text therefore does not reallocate as the rows
    // are added.
    text.reserve(text.size() + rows * (qubits * 2 + 3));
    for (std::size_t r = 0; r < rows; ++r) {
        text += r ? ",[" : "[";
        // One draw supplies a whole row, with bit q for qubit q, so qubits must not exceed 64.
        std::uint64_t bits = rng();
        for (std::size_t q = 0; q < qubits; ++q) {
            if (q) text += ',';
            text += static_cast<char>('0' + ((bits >> q) & 1));
        }
        text += ']';
    }
    return text + "]}";
}

}  // namespace

Json cloud_bench_figures() {
    Json out = Json::object();

    std::string body(std::size_t{1} << 20, 'x');
    std::mt19937_64 rng(30114);
    for (auto& c : body) c = static_cast<char>('a' + rng() % 26);
    const SigningKeys keys{"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", std::nullopt};
    const HttpRequest post{"https://braket.us-east-1.amazonaws.com/rodavar-task", {{"Content-Type", "application/json"}}, body,
                           HttpMethod::Post};
    // Gathers something from each timed result, so that the optimizer cannot discard the work as
    // unused.
    std::size_t sink = 0;
    const double sign = vop_bench::best_seconds(
        [&] { sink += sign_request(post, "braket", "us-east-1", keys, "20261105T093005Z", false).headers.size(); }, 20);
    const double hash = vop_bench::best_seconds([&] { sink += hex_sha256(body).size(); }, 20);
    out["sign_1mib_s"] = sign;
    out["hex_sha256_1mib_s"] = hash;
    out["sign_ratio"] = sign / hash;
    out["sign_ratio_limit"] = 1.2;

    const std::size_t qubits = 20;
    const std::string rows = measurement_rows_text(1000000, qubits);
    std::vector<std::uint64_t> labels;
    // The labels 0 to 19 repeat the measuredQubits list written into the text.
    for (std::size_t q = 0; q < qubits; ++q) labels.push_back(q);
    const double reader = vop_bench::best_seconds(
        [&] {
            auto doc = read_json_answer(HttpResponse{rows, 200});
            if (!doc) return;
            auto counts = read_task_result(doc.value(), labels, static_cast<unsigned>(qubits), 1000000);
            if (counts) sink += counts.value().counts.size();
        },
        3);
    const double strict = vop_bench::best_seconds(
        [&] {
            auto doc = vop::ijson_read_document(rows, false);
            if (doc) sink += doc.value().members.size();
        },
        3);
    out["task_result_rows_s"] = reader;
    out["strict_json_rows_s"] = strict;
    out["task_result_ratio"] = reader / strict;
    out["task_result_ratio_limit"] = 2.0;

    std::vector<std::string> samples;
    Json list = Json::array();
    for (int i = 0; i < 1000000; ++i) {
        char buf[32];
        // The mask keeps 20 bits, matching the width given to read_sample_counts below.
        std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(rng() & 0xFFFFF));
        samples.emplace_back(buf);
        list.push_back(buf);
    }
    Json answer = Json::object();
    // The list is moved into the answer; samples keeps the same strings for the baseline.
    answer["results"] = Json::array({Json{{"data", Json{{"c", Json{{"samples", std::move(list)}}}}}}});
    const double counting = vop_bench::best_seconds(
        [&] {
            auto counts = read_sample_counts(answer, 20);
            if (counts) sink += counts.value().size();
        },
        5);
    const double plain = vop_bench::best_seconds(
        [&] {
            std::uint64_t total = 0;
            // Skips the "0x" and parses the rest as base 16.
            for (const auto& s : samples) total += std::strtoull(s.c_str() + 2, nullptr, 16);
            sink += static_cast<std::size_t>(total & 1);
        },
        5);
    out["sample_counts_s"] = counting;
    out["strtoull_loop_s"] = plain;
    out["sample_ratio"] = counting / plain;
    out["sample_ratio_limit"] = 3.0;
    out["sink"] = sink & 1;
    return out;
}
