// Clean WebAssembly job pairs for the rule tests, and a way to change one member of a copy.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace wasmq_test {

using Json = nlohmann::ordered_json;
using Texts = std::vector<std::string>;

// 64 characters is the length of a 256-bit BLAKE3 digest in hex. Using one repeated digit for each
// makes a mix-up of two digests easy to see in a failure.
inline std::string digest_of(char c) { return std::string(64, c); }

// Builds a new document on each call, so a test may change its copy freely. Shots, seed, method,
// fuel budget and the module's name are repeated in clean_result and must be changed in both
// places.
inline Json clean_request() {
    Json request = Json::parse(R"({
      "wasmq": {
        "profile": "vop.rodavar.wasmq/1",
        "program": {"blake3": "", "bytes": 100, "inputs": {"n": 3}},
        "modules": [{"name": "m0", "blake3": "", "bytes": 1000, "priors": [{"name": "p0", "blake3": "", "bytes": 10}]}],
        "callouts": [{"extern": "rz", "module": 0, "export": "rz"}],
        "run": {"shots": 4, "seed": 7, "method": "stabilizer", "state": "shot",
                "fuel": {"per_call": 1000, "per_job": 100000, "per_instance": 500}}
      },
      "envelope_blake3": ""
    })");
    request["wasmq"]["program"]["blake3"] = digest_of('1');
    // The digit '2' must be the one clean_result gives the same module.
    request["wasmq"]["modules"][0]["blake3"] = digest_of('2');
    request["wasmq"]["modules"][0]["priors"][0]["blake3"] = digest_of('3');
    request["envelope_blake3"] = digest_of('4');
    return request;
}

// The figures agree with each other: counts 3 + 1 = 4 shots, 8 calls at 10 fuel = 80, and 100 for
// instances + 80 for callouts = 180 used. Change one and the others must follow.
inline Json clean_result() {
    Json result = Json::parse(R"({
      "format": "vop.rodavar.wasmq.result/1", "profile": "vop.rodavar.wasmq/1", "status": "ok",
      "method": "stabilizer", "qubits": 2, "shots": 4, "shots_run": 4, "seed": 7,
      "counts": {"00": 3, "11": 1}, "callouts": 8,
      "fuel": {"used": 180, "instances": 100,
               "budget": {"per_call": 1000, "per_job": 100000, "per_instance": 500},
               "callouts": {"rz": {"calls": 8, "fuel": 80, "max": 10}}},
      "modules": [{"name": "m0", "blake3": ""}],
      "transcript_blake3": "",
      "accuracy": {"class": "exact"},
      "energy": {"unmetered": "the runner reads no energy meter; fuel is the profile's measure of work"},
      "receipt": {"canon": "rfc8785"}
    })");
    result["modules"][0]["blake3"] = digest_of('2');
    result["transcript_blake3"] = digest_of('5');
    return result;
}

// Everything but profile and method comes from the version-1 request, so an edit there reaches the
// tests of both versions.
inline Json clean_request_v2() {
    Json request = clean_request();
    request["wasmq"]["profile"] = "vop.rodavar.wasmq/2";
    request["wasmq"]["run"]["method"] = "exact";
    return request;
}

inline Json clean_result_v2() {
    Json result = clean_result();
    result["format"] = "vop.rodavar.wasmq.result/2";
    result["profile"] = "vop.rodavar.wasmq/2";
    result["method"] = "exact";
    result["accuracy"] = Json::object({{"class", "bit-exact"}});
    // The callout named here must be one that the fuel counts calls of, hence rz. 289 is the
    // lowest whole ppm that passes for 1000 microjoules.
    result["energy"] = Json::parse(R"({
      "run": {"joules_micro": 1000, "energy_provenance": "HwShunt",
              "energy_uncertainty": {"relative_ppm": 289, "window_us": 1000}},
      "callouts": {"rz": {"unmetered": "the callout runs on no metered device"}}
    })");
    return result;
}

// A copy with the value at a JSON pointer set (the pointer's parents must exist).
inline Json with(Json document, const std::string& pointer, Json value) {
    // The document is taken by value, so the caller's stays as it was and calls can be nested. A
    // last member that does not exist yet is added, which is how tests put in surplus members.
    document[Json::json_pointer(pointer)] = std::move(value);
    return document;
}

// A copy without the member at a JSON pointer.
inline Json without(Json document, const std::string& pointer) {
    const Json::json_pointer at(pointer);
    // Erasing goes by name, so the pointer must end in a member of an object, not in an array
    // index, and cannot be the root.
    document[at.parent_pointer()].erase(at.back());
    return document;
}

}  // namespace wasmq_test
