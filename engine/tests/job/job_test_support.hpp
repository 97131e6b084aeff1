// Shared by the stored-job tests: keys made here, and sealed run documents built from them.
#pragma once

#include <array>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "job/seal.hpp"
#include "receipt/receipt.hpp"

namespace job_test {

using vop::Json;

inline vop::SigningKey key(std::uint8_t fill = 3) {
    std::array<std::uint8_t, 32> seed{};
    seed.fill(fill);
    return vop::signing_key_from_seed(seed);
}

inline Json bell_request() { return Json::parse(R"({"qasm":"OPENQASM 3; qubit[2] q; h q[0]; cx q[0], q[1];","shots":100})"); }

inline Json bell_result() { return Json::parse(R"({"counts":{"00":52,"11":48},"accuracy":{"class":"exact"}})"); }

// A sealed run document {"status", ..., "request", "result"}.
inline Json sealed_run(const Json& request = bell_request(), const Json& result = bell_result(),
                       std::uint8_t key_fill = 3) {
    const vop::SealPlan plan{"statevector", "small enough for the state vector", 64, 8};
    return vop::seal_job_result(request, plan, result, key(key_fill), vop::unmetered_energy()).value();
}

// The stored job of a sealed run: {"request", "result"}.
inline Json stored_job(const Json& sealed) {
    Json job = Json::object();
    job["request"] = sealed["request"];
    job["result"] = sealed["result"];
    return job;
}

}  // namespace job_test
