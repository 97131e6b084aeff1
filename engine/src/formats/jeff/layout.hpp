// The jeff message layout: where each field of a jeff module's structs sits (shared by the
// writer and the reader), and the decoding of one function's regions, operations and declared
// value types into owned records that no longer refer to the message. Decoding failures are
// plain sentences; the reader entry wraps them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/result.hpp"
#include "formats/capnp/reader.hpp"

namespace vop::jeff {

// Section sizes the writer gives each struct (data words, pointers).
struct JeffSizes {
    std::uint16_t data_words;
    std::uint16_t pointers;
};
inline constexpr JeffSizes module_sizes{2, 5};
inline constexpr JeffSizes function_sizes{1, 3};
inline constexpr JeffSizes region_sizes{0, 4};
inline constexpr JeffSizes value_decl_sizes{0, 2};
inline constexpr JeffSizes type_sizes{2, 0};
inline constexpr JeffSizes operation_sizes{1, 4};
inline constexpr JeffSizes qubit_op_sizes{1, 1};
inline constexpr JeffSizes gate_sizes{2, 1};
inline constexpr JeffSizes int_op_sizes{2, 0};
inline constexpr JeffSizes int_array_op_sizes{1, 1};
inline constexpr JeffSizes float_op_sizes{2, 0};

// `JeffOperation`'s instruction kinds.
enum class JeffInstructionKind : std::uint16_t {
    Qubit = 0, Qureg = 1, Int = 2, IntArray = 3, Float = 4, FloatArray = 5, ControlFlow = 6, Call = 7
};

enum class JeffTypeKind : std::uint8_t { Qubit = 0, Qureg = 1, Int = 2, IntArray = 3, Float = 4, FloatArray = 5 };

struct JeffType {
    JeffTypeKind kind = JeffTypeKind::Qubit;
    std::uint8_t width = 0;       // Int, IntArray
    std::uint16_t precision = 0;  // Float, FloatArray
    std::optional<std::uint32_t> length;  // Qureg, IntArray, FloatArray

    friend bool operator==(const JeffType&, const JeffType&) = default;
};

// "Qureg(Some(4))", "Int(8)", "Qubit": a type as messages print it.
std::string jeff_type_text(const JeffType& type);

struct JeffGate {
    struct WellKnown { std::uint16_t code; };
    struct Custom {
        std::uint16_t name;
        std::uint8_t qubits;
        std::uint8_t params;
    };
    struct PauliProductRotation { std::vector<std::uint16_t> paulis; };

    std::variant<WellKnown, Custom, PauliProductRotation> form;
    std::uint8_t control_qubits = 0;
    bool adjoint = false;
    std::uint8_t power = 0;
};

struct JeffOperation;

struct JeffRegion {
    std::vector<std::uint32_t> sources;
    std::vector<std::uint32_t> targets;
    std::vector<JeffOperation> operations;
};

struct JeffInstruction {
    struct QubitOp { std::uint16_t kind; };
    struct GateOp { JeffGate gate; };
    struct QuregOp { std::uint16_t kind; };
    struct IntOp {
        std::uint16_t kind;
        std::uint64_t value;
    };
    struct IntArrayOp {
        std::uint16_t kind;
        std::uint8_t width;
        std::vector<std::uint64_t> values;
    };
    struct FloatOp {
        std::uint16_t kind;
        double value;
    };
    struct FloatArrayOp {
        std::uint16_t kind;
        std::vector<double> values;
    };
    struct Switch {
        std::vector<JeffRegion> branches;
        std::shared_ptr<JeffRegion> fallback;  // the `default` region, when given
    };
    struct For { std::shared_ptr<JeffRegion> body; };
    struct While {
        std::shared_ptr<JeffRegion> before;
        std::shared_ptr<JeffRegion> after;
    };
    struct Call { std::uint16_t function; };

    std::variant<QubitOp, GateOp, QuregOp, IntOp, IntArrayOp, FloatOp, FloatArrayOp, Switch, For, While, Call> op;
};

struct JeffOperation {
    std::vector<std::uint32_t> inputs;
    std::vector<std::uint32_t> outputs;
    JeffInstruction instruction;
};

// The region struct `region` and everything in it, decoded.
Result<JeffRegion> jeff_read_region(const capnp::CapnpStruct& region);
// One element of a region's `operations`.
Result<JeffOperation> jeff_read_operation(const capnp::CapnpStruct& operation);
// One element of a function's `values`: its declared type.
Result<JeffType> jeff_value_types_next(const capnp::CapnpStruct& value_decl);
// A length union: discriminant u16 at 16-bit slot `kind_slot`, value u32 at 32-bit slot `value_slot`.
Result<std::optional<std::uint32_t>> jeff_read_length(const capnp::CapnpStruct& s, std::uint32_t kind_slot,
                                                      std::uint32_t value_slot);

}  // namespace vop::jeff
