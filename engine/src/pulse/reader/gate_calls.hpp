// The schedule's gate calls: the record a reader of the schedule sees, and the list that holds
// a quarter of a million of them in 32 bytes each (their qubits and parameters in shared
// arrays, each gate's name once), read back as whole records by value. Like the instruction
// list, it is written once while the program is read, and fewer bytes mean fewer fresh pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/huge_page_allocator.hpp"
#include "pulse/reader/index_iterator.hpp"
#include "pulse/reader/qubit_list.hpp"

namespace vop::pulse {

// One gate call or measurement whole. Times are within the schedule's last sample.
struct GateCall {
    std::string name;
    QubitList qubits;
    std::vector<double> params;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t line = 0;
};

class GateCallList : public IndexedRange<GateCallList, GateCall> {
public:
    std::size_t size() const { return records_.size(); }

    GateCall operator[](std::size_t i) const {
        const Packed& p = records_[i];
        return {names_[p.name],
                QubitList(std::span<const std::uint32_t>(qubits_.data() + p.qubit_at, p.qubit_count)),
                std::vector<double>(params_.begin() + p.param_at, params_.begin() + p.param_at + p.param_count),
                p.start,
                p.end,
                p.line};
    }

    // The place of a gate's name among the names, added the first time.
    std::uint32_t name_id(std::string_view name);
    // A call of the gate whose name_id is `name`.
    void push_back(std::uint32_t name, std::span<const std::uint32_t> qubits, std::span<const double> params,
                   std::uint32_t start, std::uint32_t end, std::uint32_t line);

    // Room for `calls` in all, made once (on huge pages where the system offers them).
    void reserve(std::size_t calls);
    // The bytes the list holds for `calls` calls, as many qubits and parameters each as now.
    std::uint64_t bytes_for(std::uint64_t calls) const;
    std::size_t capacity() const { return records_.capacity(); }

private:
    // Offsets fit 32 bits: each qubit and parameter takes at least two bytes of a program's
    // text, and texts of 4 GiB or more are refused.
    struct Packed {
        std::uint32_t name = 0;  // in names_
        std::uint32_t line = 0;
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        std::uint32_t qubit_at = 0;
        std::uint32_t qubit_count = 0;
        std::uint32_t param_at = 0;
        std::uint32_t param_count = 0;
    };
    static_assert(sizeof(Packed) == 32);

    std::vector<Packed, HugePageAllocator<Packed>> records_;
    std::vector<std::uint32_t, HugePageAllocator<std::uint32_t>> qubits_;
    std::vector<double, HugePageAllocator<double>> params_;
    std::vector<std::string> names_;
    std::unordered_map<std::string, std::uint32_t> name_index_;
};

}  // namespace vop::pulse
