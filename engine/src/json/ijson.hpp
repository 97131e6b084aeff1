// The strict JSON reader for stored documents: keeps numbers as their written text and members
// in document order, and refuses, rather than repairs, what I-JSON (RFC 7493) forbids:
// duplicate member names, lone surrogates, noncharacters (unless allowed), numbers no double
// can hold, and nesting deeper than 127 arrays and objects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace vop {

enum class IjsonKind : std::uint8_t { null = 0, boolean = 1, number = 2, string = 3, array = 4, object = 5 };

struct IjsonMember;

// One value; it owns its whole subtree.
struct IjsonValue {
    IjsonKind kind = IjsonKind::null;
    bool boolean = false;
    std::string text;                  // a number as written, or a string's decoded text
    std::vector<IjsonValue> items;     // an array's items in order
    std::vector<IjsonMember> members;  // an object's members in order, names unique

    // The member of that name (names compared byte for byte), or null when there is none or
    // this is not an object.
    const IjsonValue* find(std::string_view name) const;
};

struct IjsonMember {
    std::string name;
    IjsonValue value;
};

// message: "syntax", "depth", "number range", "duplicate member", "surrogate" or
// "noncharacter"; or, from ijson_read_document alone, "trailing text" at the first byte after
// the value that is not whitespace. position: a byte offset into the text.
struct IjsonError {
    std::string message;
    std::uint64_t position = 0;
};

inline constexpr std::uint32_t kIjsonMaxDepth = 127;

// A value read, or where and why the reading stopped.
using IjsonResult = ValueOr<IjsonValue, IjsonError>;

// The state of one reading. The text must be valid UTF-8 (see utf8.hpp); a byte sequence that
// is not is refused as "syntax" where it stands, never read past.
struct IjsonReader {
    std::string_view text;
    std::uint64_t position = 0;
    bool allow_noncharacters = false;
};

// The whole text as one value, with nothing but whitespace around it.
IjsonResult ijson_read_document(std::string_view text, bool allow_noncharacters);

// One value starting exactly at the reader's position (no whitespace skipped), enclosed by
// `depth` arrays and objects; leaves the position just after it.
IjsonResult ijson_read_value(IjsonReader& reader, std::uint32_t depth);

// The string whose opening quote is at the reader's position: appends its decoded text to
// `out` and leaves the position after the closing quote. Answers false with `error` set on
// failure.
bool ijson_read_string(IjsonReader& reader, std::string& out, IjsonError& error);

}  // namespace vop
