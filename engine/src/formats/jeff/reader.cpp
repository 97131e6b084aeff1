/*
 * Turns the bytes of a jeff file into OpenQASM text in three stages: the container is split into
 * segments, the module is decoded into owned records, and the entry function is evaluated into a
 * list of program steps. `read_jeff` runs the first two and hands the record to
 * `read_jeff_module`, which runs the third. The decoding helpers fail with a bare sentence that
 * becomes a Q700 refusal, while later refusals carry their own codes. One `JeffReadContext` lives
 * through an evaluation and gathers the qubit and bit counts, gate tallies and notes, so the notes
 * and the report are built only after evaluation ends.
 */
#include "formats/jeff/reader.hpp"

#include <algorithm>

namespace vop::jeff {

using capnp::CapnpMessage;
using capnp::CapnpStruct;

namespace {

std::string plural(std::uint64_t n) { return n == 1 ? "" : "s"; }

Diagnostic not_a_module(const std::string& message) { return jeff_refusal("not a jeff module: " + message, "Q700"); }

// Reads four bytes, lowest first: 01 02 00 00 gives 513. Nothing is bounds-checked here, so
// callers must have established that `at + 3` is inside `bytes`.
std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::uint64_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// The segment table and segments: the message view, or the sentence of what is wrong.
Result<CapnpMessage> open_message(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 8) return fail(std::to_string(bytes.size()) + " bytes: shorter than a segment table");
    // The header stores the count less one. Widening before the addition keeps a stored 0xFFFFFFFF
    // from wrapping to 0 segments; it becomes 4294967296 and is refused by the limit.
    const std::uint64_t count = std::uint64_t{u32_at(bytes, 0)} + 1;
    if (count > jeff_segment_limit) {
        return fail(std::to_string(count) + " segments: more than the " + std::to_string(jeff_segment_limit) + " a message may have here");
    }
    // Four bytes for the count and four per segment size, rounded up to a whole 8-byte word: one
    // segment takes 8 bytes, two take 12 and are padded to 16.
    const std::uint64_t table = (4 + 4 * count + 7) / 8 * 8;
    // This has to come before the loop, which reads each size from the table without a check of
    // its own.
    if (bytes.size() < table) return fail("the segment table runs past the end of the file");
    CapnpMessage message;
    std::uint64_t at = table;
    for (std::uint64_t s = 0; s < count; ++s) {
        const std::uint64_t words = u32_at(bytes, 4 + 4 * s);
        // `at` never passes the end because each earlier segment was checked the same way, so the
        // subtraction cannot wrap. Comparing with what is left also avoids forming an end position
        // from an unchecked size.
        if (words * 8 > bytes.size() - at) {
            return fail("segment " + std::to_string(s) + " (" + std::to_string(words) + " words) runs past the end of the file");
        }
        message.segments.push_back(bytes.subspan(at, words * 8));
        at += words * 8;
    }
    // The segments must fill the file exactly; trailing bytes are refused, not ignored.
    if (at < bytes.size()) return fail(std::to_string(bytes.size() - at) + " bytes after the last segment");
    // Index 0 exists because the count is at least 1. The root pointer is one 8-byte word at its
    // start, which `read_module` reads next.
    if (message.segments[0].size() < 8) return fail("the first segment holds no root pointer");
    return message;
}

// Decodes the root struct into a record in file order, stopping at the first failure. Field
// offsets are in bytes and pointer fields are numbered, and both must match what `write_jeff`
// sets.
Result<JeffModuleRecord> read_module(CapnpMessage& message) {
    auto root = capnp::capnp_read_struct(message, 0, 0, 0);
    if (!root) return fail(root.error());
    if (!*root) return fail("the root pointer is null");
    const CapnpStruct& m = **root;
    JeffModuleRecord module;

    auto functions = capnp::capnp_read_struct_list(m, 0);
    if (!functions) return fail(functions.error());
    module.functions.reserve(functions->size());
    for (const CapnpStruct& f : *functions) {
        JeffFunctionRecord record;
        const std::uint16_t kind = capnp::capnp_u16_field(f, 2);
        if (kind > 1) return fail("a function of kind " + std::to_string(kind) + ", which the schema does not have");
        record.name = capnp::capnp_u16_field(f, 0);
        // A function of kind 1 keeps only its name. Its `body` stays unset, as it does for a null
        // body pointer here, and that is how `read_jeff_module` recognises an entry point that has
        // no definition.
        if (kind == 0) {
            auto body = capnp::capnp_struct_field(f, 0);
            if (!body) return fail(body.error());
            if (*body) {
                auto region = jeff_read_region(**body);
                if (!region) return fail(region.error());
                record.body = std::move(*region);
            }
            auto values = capnp::capnp_read_struct_list(f, 1);
            if (!values) return fail(values.error());
            record.types.reserve(values->size());
            for (const CapnpStruct& v : *values) {
                auto type = jeff_value_types_next(v);
                if (!type) return fail(type.error());
                // A type's position is the value id it describes, so the order must be kept and no
                // element may be skipped.
                record.types.push_back(*type);
            }
            if (record.types.size() > jeff_function_value_limit) {
                return fail("a function of " + std::to_string(record.types.size()) + " values, more than the reader takes (" +
                            std::to_string(jeff_function_value_limit) + ")");
            }
        }
        module.functions.push_back(std::move(record));
    }
    // The address of the second pointer is computed by hand below, so the struct must be known to
    // have it. With fewer pointers the module simply has no strings.
    if (m.pointer_count >= 2) {
        auto strings = capnp::capnp_read_list(message, m.segment, m.pointers_start + 8, m.depth + 1);
        if (!strings) return fail(strings.error());
        if (*strings) {
            if (auto checked = capnp::capnp_check_pointer_list(**strings); !checked) return fail(checked.error());
            // There is no increment here: `index` is passed to the call, which moves it on.
            // Strings keep their file order because functions refer to names by number.
            for (std::uint32_t index = 0; index < (*strings)->count;) {
                auto text = capnp::capnp_text_list_next(**strings, index);
                if (!text) return fail(text.error());
                module.strings.push_back(std::move(*text));
            }
        }
    }
    // The data section holds the major version at byte 0, the entry point as 16 bits at byte 4,
    // the minor version at byte 8 and the patch at byte 12.
    module.major = capnp::capnp_u32_field(m, 0);
    module.minor = capnp::capnp_u32_field(m, 8);
    module.patch = capnp::capnp_u32_field(m, 12);
    if (m.pointer_count >= 4) {
        auto tool = capnp::capnp_text_field(m, 3);
        if (!tool) return fail(tool.error());
        module.tool = std::move(*tool);
    }
    auto tool_version = capnp::capnp_text_field(m, 4);
    if (!tool_version) return fail(tool_version.error());
    module.tool_version = std::move(*tool_version);
    module.entrypoint = capnp::capnp_u16_field(m, 4);
    return module;
}

// Where an element of the returned values puts a measured bit, or a bit no measurement fills.
struct ReturnedOrder {
    // False when the returned values give no usable order; the bits then keep the order of
    // measurement.
    bool applies = false;
    // Indexed by measured bit, giving that bit's position in the written program.
    std::vector<std::uint32_t> permutation;
    // The size of the written program's bit register, which can exceed the number of measured bits
    // when constant zeros are returned.
    std::uint32_t bits = 0;
};

// Lays out the output bits as the entry point returns them, with unreturned measurements after
// them. With three measured bits and a return of bit 2, constant 0, bit 0, the slots are 2, zero,
// 0. So bit 2 goes to position 0, bit 0 to position 2, bit 1 is appended at 3, and `bits` is 4.
ReturnedOrder returned_order(const std::vector<JeffValue>& returned, std::uint32_t measured) {
    // Cannot be mistaken for a real bit, since accepted bits are below `measured`, itself a 32-bit
    // number.
    constexpr std::uint32_t zero_slot = ~std::uint32_t{0};
    std::vector<std::uint32_t> slots;
    std::vector<bool> named(measured, false);
    bool flag = true;
    const auto visit = [&](const IntElement& e) {
        if (!e.measured()) {
            // A constant 0 can be shown by a bit that no measurement writes. A constant 1 cannot,
            // so it gives up the returned order.
            if (e.value == 0) slots.push_back(zero_slot);
            else flag = false;
            return;
        }
        const auto bit = cond_plain_bit(*e.cond);
        // Each position must be exactly one measured bit, in range and not seen before. A repeated
        // bit would need two positions, and the permutation has room for one.
        if (!bit || *bit >= measured || named[*bit]) {
            flag = false;
            return;
        }
        named[*bit] = true;
        slots.push_back(*bit);
    };
    for (const JeffValue& value : returned) {
        // Only one-bit integers and arrays of them contribute positions; other returned values are
        // passed over without spoiling the order.
        if (const auto* i = value.as_int(); i && i->width == 1) visit(i->element);
        if (const auto* a = std::get_if<JeffValue::IntArray>(&value.v); a && a->width == 1) {
            for (std::size_t k = 0; k < a->elements.size(); ++k) visit(a->elements[k]);
        }
    }
    ReturnedOrder order;
    // One unsuitable element drops the whole order, not just its own position.
    if (!flag || slots.empty()) {
        order.bits = measured;
        return order;
    }
    order.applies = true;
    order.permutation.assign(measured, 0);
    for (std::uint32_t i = 0; i < slots.size(); ++i) {
        // Zero slots get no entry but still use up their index, which leaves the gap in the
        // numbering.
        if (slots[i] != zero_slot) order.permutation[slots[i]] = i;
    }
    std::uint32_t next = static_cast<std::uint32_t>(slots.size());
    for (std::uint32_t b = 0; b < measured; ++b) {
        // Measured bits that were not returned are kept after the returned ones, in measuring
        // order, so no measurement loses its target.
        if (!named[b]) order.permutation[b] = next++;
    }
    order.bits = next;
    return order;
}

// Needed when a module names a tool but no version: the joined text would otherwise end in a
// space.
std::string trimmed_right(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

// The map is taken by value so that its messages can be moved out. Its keys end with this call,
// hence the choice of a literal for the code; a code other than Q715 or Q716 goes out as Q700.
std::vector<Diagnostic> note_map_diagnostics(std::map<std::string, std::string> notes) {
    std::vector<Diagnostic> out;
    for (auto& [code, message] : notes) {
        // The codes are the catalogue's own literals.
        std::string_view literal = code == "Q715" ? "Q715" : (code == "Q716" ? "Q716" : "Q700");
        out.push_back(jeff_refusal(std::move(message), literal));
    }
    return out;
}

// Builds notes from the tallies that evaluation left in the context, so it must run after it. A
// tally of zero gives no note.
std::vector<Diagnostic> jeff_reading_notes(const JeffReadContext& context) {
    std::vector<Diagnostic> notes;
    for (const auto& [name, uses] : context.custom_gates) {
        std::string lower = name;
        for (char& c : lower) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        notes.push_back(jeff_refusal("the custom gate `" + name + "` (" + std::to_string(uses) + " use" + plural(uses) +
                                         ") read as the standard library's `" + lower + "`, by its name", "Q711"));
    }
    if (context.pauli_product_rotations > 0) {
        const auto n = context.pauli_product_rotations;
        notes.push_back(jeff_refusal(std::to_string(n) + " Pauli-product rotation" + plural(n) +
                                         " exp(iθP) lowered exactly to basis changes, a parity ladder and one rz", "Q712"));
    }
    if (context.arbitrary_angles > 0) {
        const auto n = context.arbitrary_angles;
        notes.push_back(jeff_refusal(std::to_string(n) + " rotation" + plural(n) +
                                         " at angles that are not dyadic multiples of 2π: the double-precision methods "
                                         "take them; the bit-exact method refuses them (Q500)", "Q709"));
    }
    return notes;
}

// The size limit is tested before anything is read. The decoded record owns its data, so
// evaluation does not depend on `bytes`.
JeffResult<JeffReading> read_jeff(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > jeff_file_limit) {
        return jeff_refusal("a module of " + std::to_string(bytes.size()) + " bytes, larger than the " + std::to_string(jeff_file_limit) +
                                " the reader takes", "Q700");
    }
    auto message = open_message(bytes);
    if (!message) return not_a_module(message.error());
    auto decoded = read_module(*message);
    if (!decoded) return not_a_module(decoded.error());
    return read_jeff_module(*decoded);
}

// Checks the version and the entry point before indexing or evaluating anything, then binds
// arguments, evaluates the body, settles the bit order and writes the text.
JeffResult<JeffReading> read_jeff_module(const JeffModuleRecord& module) {
    const std::string version = std::to_string(module.major) + "." + std::to_string(module.minor) + "." + std::to_string(module.patch);
    if (module.major != 0 || (module.minor != 2 && module.minor != 3)) {
        return jeff_refusal("jeff " + version + ": the reader takes 0.2 and 0.3", "Q701");
    }
    if (module.entrypoint >= module.functions.size()) {
        return jeff_refusal("the entry point is function " + std::to_string(module.entrypoint) + ", which the module does not have",
                            "Q700");
    }
    const JeffFunctionRecord& entry = module.functions[module.entrypoint];
    if (!entry.body) return jeff_entry_not_defined();
    const std::string entry_name = jeff_function_name(module, module.entrypoint);

    JeffReadContext context(module);
    const JeffWhere arguments_where{&module, module.entrypoint, JeffWhere::Kind::Arguments, 0};
    const JeffWhere values_where{&module, module.entrypoint, JeffWhere::Kind::EntryValues, 0};
    // The declared value count is charged before the frame is made, so an oversized function is
    // refused first.
    if (auto charged = jeff_charge_size(context, entry.types.size(), values_where); !charged) {
        return std::move(charged).take_diagnostic();
    }
    JeffFrame frame = jeff_new_frame(module, module.entrypoint);

    std::vector<JeffValue> arguments;
    for (const std::uint32_t id : entry.body->sources) {
        // Ids come straight from the file and index `types`, so each one is checked.
        if (id >= entry.types.size()) {
            return jeff_refusal_at(arguments_where, "value " + std::to_string(id) + " is outside the function's values", "Q713");
        }
        const JeffType& type = entry.types[id];
        if (type.kind == JeffTypeKind::Qubit) {
            if (context.qubits >= jeff_qubit_limit) {
                return jeff_refusal_at(arguments_where, "more qubits than the reader takes (" + std::to_string(jeff_qubit_limit) + ")",
                                       "Q111");
            }
            // Arguments are numbered here, before the body runs, which is what makes them the
            // program's first qubits.
            arguments.push_back(JeffValue{JeffValue::Qubit{context.qubits++}});
        } else if (type.kind == JeffTypeKind::Qureg && type.length) {
            auto reg = jeff_alloc_register(context, *type.length, arguments_where);
            if (!reg) return std::move(reg).take_diagnostic();
            arguments.push_back(std::move(*reg));
        } else {
            return jeff_refusal_at(arguments_where, "an entry point that takes " + jeff_type_text(type) +
                                                        ", which is not known on reading", "Q714");
        }
    }
    if (!arguments.empty()) {
        const auto n = arguments.size();
        context.note("Q716", "the entry point takes " + std::to_string(n) + " qubit argument" + plural(n) +
                                 ": they are the program's first qubits, from |0⟩, and what it returns is not measured");
    }

    ImportedProgram program;
    // The evaluation appends to `program.statements` and updates the context; `returned` holds the
    // values the body yields, from which the bit order is worked out.
    auto returned = jeff_eval_region(context, frame, *entry.body, std::move(arguments), program.statements, 0);
    if (!returned) return std::move(returned).take_diagnostic();
    // Can be tested only now, because the body may allocate qubits although the entry point takes
    // none.
    if (context.qubits == 0) return jeff_refusal("the entry point `" + entry_name + "` uses no qubits", "Q100");

    const ReturnedOrder order = returned_order(*returned, context.bits);
    // The statements still use measuring order at this point. They must be renumbered before the
    // text is written, and `program.bits` must come from the same order.
    if (order.applies) renumber_step_bits(program.statements, order.permutation);
    program.qubits = context.qubits;
    program.bits = order.bits;

    JeffReading reading;
    reading.notes = note_map_diagnostics(context.notes);
    for (Diagnostic& note : jeff_reading_notes(context)) reading.notes.push_back(std::move(note));
    const std::string tool_part =
        module.tool.empty() ? "" : trimmed_right(", written by " + module.tool + " " + module.tool_version);
    const std::string order_note = order.applies ? "the bits are those the entry point returns, in its order"
                                                 : "the bits are in the order the program measures";
    reading.text = write_imported_qasm(program, "Read from jeff " + version + tool_part + ", entry point `" + entry_name +
                                                    "`: " + order_note + ".");
    nlohmann::ordered_json report;
    report["format"] = "jeff";
    report["version"] = version;
    report["tool"] = module.tool;
    report["tool_version"] = module.tool_version;
    report["entry_point"] = entry_name;
    report["functions"] = module.functions.size();
    report["qubits"] = context.qubits;
    report["bits"] = order.bits;
    report["bits_returned"] = order.applies;
    report["pauli_product_rotations"] = context.pauli_product_rotations;
    // Starts as an explicit object so that a program without custom gates reports {} and not null.
    nlohmann::ordered_json custom = nlohmann::ordered_json::object();
    for (const auto& [name, uses] : context.custom_gates) custom[name] = uses;
    report["custom_gates"] = std::move(custom);
    report["arbitrary_angles"] = context.arbitrary_angles;
    reading.record = std::move(report);
    return reading;
}

}  // namespace vop::jeff
