// The members of the compute fabric: the places a statevector state or a pauli sum of terms may
// run, each certified against this host's processor. The processor itself is no entry of these
// lists: it is always there (see cpu_member).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/fabric/certificate.hpp"
#include "core/result.hpp"
#include "sim/fabric/sv64.hpp"

namespace vop {

enum class MemberClass : std::uint8_t {
    Cpu = 0,
    CpuMatrix = 1,
    Gpu = 2,
    Npu = 3,
    Tensor = 4,
    Dataflow = 5,
    Fpga = 6,
    Qpu = 7,
    AnalogIsing = 8,
    Dsp = 9,
};

// "cpu", "cpu-matrix", "gpu", "npu", "tensor", "dataflow", "fpga", "qpu", "analog-ising", "dsp".
std::string_view member_class_word(MemberClass member_class);

// The real and imaginary parts of a state or a partition.
struct AmplitudeParts {
    std::vector<double> re;
    std::vector<double> im;
};

// What the fabric asks of a statevector member's device.
class MemberDevice {
public:
    virtual ~MemberDevice() = default;
    // The most qubits of a state the device holds.
    virtual std::uint32_t capacity() const = 0;
    // The launches (in the partition's bit positions) run on one partition; the new parts, of the
    // partition's lengths, or a message.
    virtual Result<AmplitudeParts> run_partition(std::span<const double> re, std::span<const double> im,
                                                 std::span<const Launch> launches) = 0;
    // The launches run on |0...0> of n qubits; 2^n real and 2^n imaginary parts, or a message.
    virtual Result<AmplitudeParts> run_state(std::uint32_t n, std::span<const Launch> launches) = 0;
};

// An accelerator member of the statevector method.
struct FabricMember {
    Certificate run;                            // its vop.rodavar.sv/run kernel
    std::variant<Certificate, std::string> wide;  // its vop.rodavar.sv/run-wide kernel, or why it has none
    std::string id;
    std::string key;
    std::shared_ptr<MemberDevice> device;
    MemberClass member_class = MemberClass::Gpu;
};

// The pauli method's member devices: the pauli method forwards its propagation calls to them.
class PauliDevice {
public:
    virtual ~PauliDevice() = default;
};

// An accelerator member of the pauli method.
struct PauliMember {
    Certificate certificate;  // its vop.rodavar.spd/propagate kernel
    std::string id;
    std::string key;
    std::shared_ptr<PauliDevice> device;
    MemberClass member_class = MemberClass::Gpu;
};

// What member discovery found: the certified members in discovery order, the devices found but not
// made members ({"backend", "key", "why"}) and the backends not usable ({"backend", "why"}).
template <class Member>
struct MemberLists {
    std::vector<Member> members;
    std::vector<nlohmann::ordered_json> not_placed;
    std::vector<nlohmann::ordered_json> declined;
};
using SvMemberLists = MemberLists<FabricMember>;
using PauliMemberLists = MemberLists<PauliMember>;

// Where placements find this host's identity and its members. The process's own source discovers
// each list once, on first need; a run can be given another source of members.
class MemberSource {
public:
    virtual ~MemberSource() = default;
    virtual std::string host() const = 0;
    // Whether the statevector members have been looked for yet.
    virtual bool discovered() const = 0;
    virtual const SvMemberLists& sv_members() = 0;
    virtual const PauliMemberLists& pauli_members() = 0;
};

// This process: its host identity, and discovery through the accelerator features the engine is
// built with. Without them every list is empty.
MemberSource& process_members();

// True when the member's wide kernel is certified bit-exact here, over some cases, for this member
// and the implementation of its run kernel.
bool has_wide_certificate(const FabricMember& member);

// Runs the launches on one partition on the member's device and copies the answer over it.
Status member_run_partition(const FabricMember& member, std::span<double> re, std::span<double> im,
                            std::span<const Launch> launches);

// The sentence that lists the members and what discovery found.
std::string members_report(const SvMemberLists& lists);

// The sentence for a width above the wide boundary on a member without a certified wide kernel.
std::string width_message(std::uint32_t width);

// The member a name means: the processor (null) for "cpu" or the processor's id, a member by id,
// or the one member with that key; else a message.
Result<const FabricMember*> find_member(const SvMemberLists& lists, std::string_view name);

// Discovery's unusable backends and unplaced devices as report parts: "{backend}: {why}" for each
// declined entry, then "{backend} {key} not placed: {why}"; a missing or non-text member reads empty.
std::vector<std::string> discovery_notes(std::span<const nlohmann::ordered_json> declined,
                                         std::span<const nlohmann::ordered_json> not_placed);

// The parts joined by "; ".
std::string join_parts(std::span<const std::string> parts, std::string_view separator = "; ");

}  // namespace vop
