/*
 * Runs a pauli job through the caller's ladder at the place its fabric option names, and builds
 * the record that says where it ran and why. The option is read first; auto and the CPU call the
 * ladder with a null member, and other kinds go through place_pauli for a list of candidates.
 * Those are tried in order until one succeeds, and the ones that failed before it are listed in
 * the record. When every candidate fails, the job is refused rather than moved to the CPU.
 */
#include "sim/fabric/pauli.hpp"

#include <string>

#include "sim/fabric/option_reading.hpp"
#include "receipt/receipt.hpp"
#include "qasm/unroll/coded_message.hpp"

namespace vop {

namespace {

Error pauli_error(std::string message) { return fail(qasm::with_code("J013", std::move(message))); }

}  // namespace

// Builds the tail of a refusal: the CPU first, then each member as key and id, then the discovery
// notes on what was declined or not placed.
std::string pauli_members_report(const PauliMemberLists& lists) {
    std::string first = "the pauli method's members are cpu";
    for (const PauliMember& m : lists.members) first += ", " + m.key + " (" + m.id + ")";
    std::vector<std::string> parts{first};
    for (std::string& note : discovery_notes(lists.declined, lists.not_placed)) parts.push_back(std::move(note));
    parts.push_back("this build reaches no accelerator for it (the engine's rodavar_fabric_cuda feature)");
    return join_parts(parts);
}

nlohmann::ordered_json write_pauli_member(const PauliMember& m) {
    const Certificate& c = m.certificate;
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["member"] = m.id;
    out["key"] = m.key;
    out["class"] = member_class_word(m.member_class);
    out["implementation"] = c.implementation;
    out["parity"] = write_parity(c.parity);
    out["certificate"] = hex_digest(certificate_digest(c));
    out["corpus"] = hex_digest(c.corpus);
    out["generator"] = c.generator;
    out["cases"] = c.cases;
    return out;
}

// The record comes in by value and goes back with the shared fields set, so callers can pass a
// temporary from either the processor or a member.
nlohmann::ordered_json write_run_fields(nlohmann::ordered_json record, const FabricOption& option,
                                        const std::string& why) {
    record["kernel"] = kernel_spd_propagate;
    record["asked"] = write_fabric_option(option);
    record["energy"] = energy_note();
    record["why"] = why;
    return record;
}

// A successful answer holds at least one pointer, which run_pauli_on_fabric relies on. The
// pointers lead into the lists taken from the source, so those lists must outlive the run.
Result<std::vector<const PauliMember*>> place_pauli(const FabricOption& option, MemberSource& source) {
    const PauliMemberLists& lists = source.pauli_members();
    std::vector<const PauliMember*> chosen;
    if (option.kind == FabricOption::Kind::Accelerator) {
        if (lists.members.empty()) {
            return pauli_error("fabric accelerator: no member certified for the pauli method here; " +
                               pauli_members_report(lists));
        }
        for (const PauliMember& m : lists.members) chosen.push_back(&m);
        return chosen;
    }
    // Auto and Cpu are settled by run_pauli_on_fabric before it calls here, so from that caller
    // only a partition list meets this refusal.
    if (option.kind != FabricOption::Kind::Member) {
        return pauli_error("fabric: the pauli method's sum of terms runs on the CPU or on one member");
    }
    const std::string& name = option.member;
    // An id match wins outright and is looked for across the whole list before any key, so a
    // member whose key equals another's id cannot make the name ambiguous.
    for (const PauliMember& m : lists.members) {
        if (m.id == name) return std::vector<const PauliMember*>{&m};
    }
    for (const PauliMember& m : lists.members) {
        if (m.key == name) chosen.push_back(&m);
    }
    if (chosen.size() == 1) return chosen;
    // Two members sharing a key are not tried in turn: a name must settle on one, so the refusal
    // lists their ids for the job to choose from.
    if (chosen.size() > 1) {
        std::vector<std::string> ids;
        for (const PauliMember* m : chosen) ids.push_back(m->id);
        return pauli_error("fabric: " + std::to_string(chosen.size()) + " members have the key " + name +
                           "; name one by its id (" + join_parts(ids, ", ") + ")");
    }
    return pauli_error("fabric: no member " + name + " for the pauli method here; " + pauli_members_report(lists));
}

Result<PauliFabricRun> run_pauli_on_fabric(const nlohmann::ordered_json& request, const PauliLadder& ladder,
                                           MemberSource& source) {
    Result<FabricOption> read = read_fabric_option(request);
    if (!read) return std::move(read).take_error();
    const FabricOption& option = *read;
    // The record stays absent here, unlike the explicit CPU case below, though both run the same
    // ladder with a null member.
    if (option.kind == FabricOption::Kind::Auto) {
        Result<nlohmann::ordered_json> result = ladder(nullptr);
        if (!result) return std::move(result).take_error();
        return PauliFabricRun{std::move(result).value(), std::nullopt};
    }
    // The processor's own id arrives as a Member option, since only the word cpu is read as Cpu.
    // It is caught here, before place_pauli would search the member list for it.
    const bool processor = option.kind == FabricOption::Kind::Cpu ||
                           (option.kind == FabricOption::Kind::Member && option.member == cpu_member_id());
    if (processor) {
        Result<nlohmann::ordered_json> result = ladder(nullptr);
        if (!result) return std::move(result).take_error();
        return PauliFabricRun{std::move(result).value(),
                              write_run_fields(processor_record(kernel_spd_propagate), option,
                                               "its sum of terms on the CPU, as the job asked")};
    }
    Result<std::vector<const PauliMember*>> members = place_pauli(option, source);
    if (!members) return std::move(members).take_error();
    std::vector<std::pair<const PauliMember*, std::string>> failures;
    for (const PauliMember* m : *members) {
        Result<nlohmann::ordered_json> result = ladder(m);
        if (!result) {
            // A failed member does not end the job; its message is kept for the record or for the
            // final refusal.
            failures.emplace_back(m, result.error());
            continue;
        }
        std::string why = "its sum of terms on " + m->key + " (" + m->id + "), certified bit-exact against the CPU";
        if (!failures.empty()) {
            std::vector<std::string> keys;
            for (const auto& f : failures) keys.push_back(f.first->key);
            why += "; " + join_parts(keys, ", ") + " failed during the run first";
        }
        nlohmann::ordered_json record = write_run_fields(write_pauli_member(*m), option, why);
        if (!failures.empty()) {
            // The entries keep the order in which the members were tried, each with its full
            // member record and its own failure message.
            nlohmann::ordered_json fell = nlohmann::ordered_json::array();
            for (const auto& f : failures) {
                nlohmann::ordered_json entry = write_pauli_member(*f.first);
                entry["why"] = f.second;
                fell.push_back(std::move(entry));
            }
            record["fell_back_from"] = std::move(fell);
        }
        return PauliFabricRun{std::move(result).value(), std::move(record)};
    }
    // Reached only when every candidate failed, so there is at least one failure to report.
    std::vector<std::string> parts;
    for (const auto& f : failures) parts.push_back(f.first->key + " failed during the run: " + f.second);
    return pauli_error("fabric: " + join_parts(parts));
}

}  // namespace vop
