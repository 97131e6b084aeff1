// Where a job asks the compute fabric to run its state or its sum of terms: the `fabric` option
// of a run request, written back for run records, and the gate width a placement must honour.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vop {

struct FabricOption {
    enum class Kind : std::uint8_t { Auto = 0, Cpu = 1, Accelerator = 2, Member = 3, List = 4 };

    Kind kind = Kind::Auto;
    std::string member;             // Member: an id or a key
    std::vector<std::string> list;  // List: one member name per partition, in partition order

    static FabricOption automatic() { return {}; }
    static FabricOption cpu() { return {Kind::Cpu, {}, {}}; }
    static FabricOption accelerator() { return {Kind::Accelerator, {}, {}}; }
    static FabricOption named(std::string name) { return {Kind::Member, std::move(name), {}}; }
    static FabricOption partitions(std::vector<std::string> names) { return {Kind::List, {}, std::move(names)}; }

    friend bool operator==(const FabricOption&, const FabricOption&) = default;
};

// "auto", "cpu", "accelerator", the member's name, or the list as an array.
nlohmann::ordered_json write_fabric_option(const FabricOption& option);

// Gates on more qubits than this run on a member only under its certified wide kernel.
inline constexpr std::uint32_t fabric_wide_boundary = 3;

// The request's /options/fusion when it is a non-negative integer (0 counts as 1, above 5 as 5);
// 3 otherwise.
std::uint32_t fabric_fusion(const nlohmann::ordered_json& request);

// The most qubits one launch of the job acts on: the widest gate alone at fusion 1, else the larger
// of the fusion and the widest gate. A program without gates has a widest gate of 1.
std::uint32_t fabric_width(std::uint32_t fusion, std::uint32_t widest_gate);

}  // namespace vop
