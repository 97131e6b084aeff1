/*
 * Keeps the process's lists of fabric members, looks members up by name, runs work on a member's
 * device and words the messages about them. Lists are filled on first request through a source
 * shared by the process, and lookups hand out pointers into the lists they were given. A device's
 * answer is checked before it replaces the caller's amplitudes, and failures come back as messages
 * that begin with the member's key.
 */
#include "sim/fabric/member.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>

#include "sim/fabric/measured.hpp"
#include "sim/fabric/option.hpp"

namespace vop {

namespace {

// Testing for an object and a string first keeps the JSON library from throwing on an entry of
// another shape; such an entry reads as empty text.
std::string text_member(const nlohmann::ordered_json& entry, const char* name) {
    if (!entry.is_object()) return {};
    const auto it = entry.find(name);
    if (it == entry.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

// Member discovery of this build: no accelerator feature is compiled in, so it finds nothing.
SvMemberLists discover_sv_members() { return {}; }
PauliMemberLists discover_pauli_members() { return {}; }

// The two lists have separate once flags, so a pauli job does not discover statevector members and
// the reverse holds too. Concurrent first callers wait until the one discovery is done.
class ProcessMembers final : public MemberSource {
public:
    std::string host() const override { return host_identity(); }
    // The acquire load pairs with the release store made after the list is filled, so a thread
    // that reads true also sees the finished list. It speaks for the statevector list only.
    bool discovered() const override { return sv_discovered_.load(std::memory_order_acquire); }
    const SvMemberLists& sv_members() override {
        std::call_once(sv_once_, [this] {
            // The list is assigned before the flag is raised. Should discovery throw, call_once
            // stays open for another try and the flag remains false.
            sv_ = discover_sv_members();
            sv_discovered_.store(true, std::memory_order_release);
        });
        return sv_;
    }
    const PauliMemberLists& pauli_members() override {
        std::call_once(pauli_once_, [this] { pauli_ = discover_pauli_members(); });
        return pauli_;
    }

private:
    std::once_flag sv_once_;
    std::once_flag pauli_once_;
    std::atomic<bool> sv_discovered_{false};
    SvMemberLists sv_;
    PauliMemberLists pauli_;
};

}  // namespace

std::string_view member_class_word(MemberClass member_class) {
    switch (member_class) {
        case MemberClass::Cpu: return "cpu";
        case MemberClass::CpuMatrix: return "cpu-matrix";
        case MemberClass::Gpu: return "gpu";
        case MemberClass::Npu: return "npu";
        case MemberClass::Tensor: return "tensor";
        case MemberClass::Dataflow: return "dataflow";
        case MemberClass::Fpga: return "fpga";
        case MemberClass::Qpu: return "qpu";
        case MemberClass::AnalogIsing: return "analog-ising";
        case MemberClass::Dsp: return "dsp";
    }
    // Reached only by a value outside the enumerators, which a cast can produce.
    return "cpu";
}

MemberSource& process_members() {
    // A function-local static is built once, even under concurrent first calls. Building it
    // discovers nothing; that waits for the first request for a list.
    static ProcessMembers members;
    return members;
}

bool has_wide_certificate(const FabricMember& member) {
    // The variant holds either a certificate or the reason there is none, and get_if gives null
    // for the reason. The checks after it tie the certificate to this member and to its run
    // implementation, so one copied from another member does not count.
    const Certificate* wide = std::get_if<Certificate>(&member.wide);
    return wide != nullptr && wide->parity.tier == ParityTier::Tier::BitExact && wide->cases > 0 &&
           wide->kernel == kernel_sv_run_wide && wide->member == member.id &&
           wide->implementation == member.run.implementation;
}

Status member_run_partition(const FabricMember& member, std::span<double> re, std::span<double> im,
                            std::span<const Launch> launches) {
    if (!member.device) return fail(member.key + " failed during the run: the member has no device");
    // Gives the result a value before the try block; both the normal path and the handler
    // overwrite it.
    Result<AmplitudeParts> answer = fail("");
    try {
        // A device may throw as well as return an error. Exceptions derived from std::exception
        // become an ordinary failure here; others pass through to the caller.
        answer = member.device->run_partition(re, im, launches);
    } catch (const std::exception& e) {
        answer = fail(e.what());
    }
    if (!answer) return fail(member.key + " failed during the run: " + answer.error());
    // A device that answers other lengths has broken its contract; its answer is not taken.
    if (answer->re.size() != re.size() || answer->im.size() != im.size()) {
        return fail(member.key + " failed during the run: it answered " + std::to_string(answer->re.size()) +
                    " amplitudes for a partition of " + std::to_string(re.size()));
    }
    // The caller's spans are written only after both lengths have matched, so an error return
    // comes before any copying. The check also keeps these copies within the spans.
    std::copy(answer->re.begin(), answer->re.end(), re.begin());
    std::copy(answer->im.begin(), answer->im.end(), im.begin());
    return {};
}

std::vector<std::string> discovery_notes(std::span<const nlohmann::ordered_json> declined,
                                         std::span<const nlohmann::ordered_json> not_placed) {
    std::vector<std::string> parts;
    for (const auto& entry : declined) parts.push_back(text_member(entry, "backend") + ": " + text_member(entry, "why"));
    for (const auto& entry : not_placed) {
        parts.push_back(text_member(entry, "backend") + " " + text_member(entry, "key") +
                        " not placed: " + text_member(entry, "why"));
    }
    return parts;
}

std::string join_parts(std::span<const std::string> parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The separator goes before every part but the first, so one part stands alone and an
        // empty list gives an empty string.
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

std::string members_report(const SvMemberLists& lists) {
    std::string first = "the members are cpu";
    for (const FabricMember& m : lists.members) first += ", " + m.key + " (" + m.id + ")";
    // The member sentence always comes first and always names cpu, which has no entry in the
    // lists. Discovery's notes follow it, declined backends before unplaced devices.
    std::vector<std::string> parts{first};
    for (std::string& note : discovery_notes(lists.declined, lists.not_placed)) parts.push_back(std::move(note));
    parts.push_back(
        "this build reaches no accelerator (the engine's rodavar_fabric_cuda, rodavar_fabric_hip and "
        "rodavar_fabric_opencl features)");
    return join_parts(parts);
}

std::string width_message(std::uint32_t width) {
    // The boundary is taken from the constant both times it appears, so the message follows any
    // change to the limit that placement applies.
    const std::string boundary = std::to_string(fabric_wide_boundary);
    return "this job's gates act on up to " + std::to_string(width) +
           " qubits at once (its fusion or its widest gate), and a member runs gates on more than " + boundary +
           " at once only where its kernels for them (" + std::string(kernel_sv_run_wide) +
           ") certified bit-exact here; give fusion " + boundary +
           " or less, or another member (vop-quantum fabric lists each member's)";
}

Result<const FabricMember*> find_member(const SvMemberLists& lists, std::string_view name) {
    // A null pointer here is a success that means the processor. Callers must test the result for
    // an error first and then the pointer for null.
    if (name == "cpu" || name == cpu_member_id()) return static_cast<const FabricMember*>(nullptr);
    // Ids are searched before keys, so if one member's id equals another's key, the id wins. The
    // returned pointer refers into the lists, which must outlive it.
    for (const FabricMember& m : lists.members) {
        if (m.id == name) return &m;
    }
    std::vector<const FabricMember*> keyed;
    for (const FabricMember& m : lists.members) {
        if (m.key == name) keyed.push_back(&m);
    }
    if (keyed.size() == 1) return keyed.front();
    // A shared key is refused instead of taking the first match. Two members with the same key
    // give a message that lists both ids for the user to choose from.
    if (keyed.size() > 1) {
        std::vector<std::string> ids;
        for (const FabricMember* m : keyed) ids.push_back(m->id);
        return fail("fabric: " + std::to_string(keyed.size()) + " members have the key " + std::string(name) +
                    "; name one by its id (" + join_parts(ids, ", ") + ")");
    }
    return fail("fabric: no member " + std::string(name) + " here; " + members_report(lists));
}

}  // namespace vop
