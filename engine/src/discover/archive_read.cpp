// The archive's own strict reader: the text is read straight into the records, every fault
// named with the line and the column where reading stopped.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>

#include "core/utf8.hpp"
#include "discover/archive.hpp"
#include "discover/entry_seal.hpp"
#include "json/json_text.hpp"

namespace vop::discover {

namespace {

// Bounds the recursion, and with it the stack, on deeply nested text. A value at depth 3, such as
// an entry's seal, can open 125 nested containers, at depths 3 to 127.
constexpr std::uint32_t archive_depth_limit = 128;

// The end offset is turned into a line and column by fault_text only when the message is built.
struct ArchiveFault {
    std::string text;
    std::size_t end = 0;  // bytes read when reading stopped
};

class ArchiveText {
public:
    // Keeps a view and not a copy, so the text must outlive the reader.
    explicit ArchiveText(std::string_view text) : text_(text) {}

    // The first fault stays. Reading methods return false once they fail, and their callers pass
    // that straight up, so the message names the innermost cause.
    std::optional<ArchiveFault> fault;

    bool failed() const { return fault.has_value(); }
    bool at_end() const { return pos_ >= text_.size(); }
    std::size_t pos() const { return pos_; }

    void skip_space() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r') break;
            ++pos_;
        }
    }
    // The next byte after white space, or 0 at the end.
    char peek() {
        // Moves the cursor as well as looking, so a following fail_here points at the byte
        // returned and not at the space before it.
        skip_space();
        return at_end() ? '\0' : text_[pos_];
    }

    // A fault at the byte just looked at (or at the end of the text).
    bool fail_here(std::string message) {
        // The offending byte is counted in, which makes the column one-based: a bad byte at offset
        // 3 of the first line is reported as column 4.
        if (!fault) fault = ArchiveFault{std::move(message), at_end() ? text_.size() : pos_ + 1};
        return false;
    }
    // A fault after what was read so far.
    bool fail_after(std::string message) {
        // The cursor already stands past the value read, so the column is that of its last byte.
        if (!fault) fault = ArchiveFault{std::move(message), pos_};
        return false;
    }

    bool expect_colon() {
        if (peek() != ':') return at_end() ? fail_here("EOF while parsing an object") : fail_here("expected `:`");
        ++pos_;
        return true;
    }

    // Any value, for members carried whole or skipped.
    bool value(Json& out, std::uint32_t depth) {
        // The first byte after white space decides the kind of value. On success the cursor stands
        // just past the value; `depth` is the nesting level of this value, and its children get
        // one more.
        const char c = peek();
        switch (c) {
            case '\0': return fail_here("EOF while parsing a value");
            case 'n': return word("null", out, Json(nullptr));
            case 't': return word("true", out, Json(true));
            case 'f': return word("false", out, Json(false));
            case '"': {
                std::string s;
                if (!string(s)) return false;
                out = std::move(s);
                return true;
            }
            case '[': {
                // Checked before going down, so the limit holds for arrays and objects alike.
                if (depth >= archive_depth_limit) return fail_here("recursion limit exceeded");
                out = Json::array();
                return array([&] {
                    Json item;
                    if (!value(item, depth + 1)) return false;
                    out.push_back(std::move(item));
                    return true;
                });
            }
            case '{': {
                if (depth >= archive_depth_limit) return fail_here("recursion limit exceeded");
                out = Json::object();
                return object(depth, [&](std::string& key) {
                    if (!expect_colon()) return false;
                    Json member;
                    if (!value(member, depth + 1)) return false;
                    out[key] = std::move(member);  // a later value of one name wins
                    return true;
                });
            }
            default:
                if (c == '-' || (c >= '0' && c <= '9')) return number(out);
                return fail_here("expected value");
        }
    }

    // The members of an object: `member` reads each value after its key and colon.
    template <class Member>
    bool object(std::uint32_t, Member&& member) {
        // The caller must have peeked the brace, since it is stepped over unchecked.
        ++pos_;  // the opening brace
        char c = peek();
        if (c == '}') {
            ++pos_;
            return true;
        }
        for (;;) {
            // At the top of each round, c is the byte where a key has to start.
            if (c == '\0') return fail_here("EOF while parsing an object");
            if (c != '"') return fail_here("key must be a string");
            std::string key;
            if (!string(key)) return false;
            // The callback has to consume the colon as well as the value; the loop itself looks
            // only for a comma or a brace afterwards.
            if (!member(key)) return false;
            c = peek();
            if (c == ',') {
                ++pos_;
                c = peek();
                // Tested here so that {"a":1,} is reported as a trailing comma and not as a bad
                // key.
                if (c == '}') return fail_here("trailing comma");
                continue;
            }
            if (c == '}') {
                ++pos_;
                return true;
            }
            return c == '\0' ? fail_here("EOF while parsing an object") : fail_here("expected `,` or `}`");
        }
    }

    // The items of an array: `item` reads each one.
    template <class Item>
    bool array(Item&& item) {
        // The bracket is stepped over unchecked, so it must already have been peeked.
        ++pos_;
        if (peek() == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            // The item callback must read exactly one value, or the separator test below fails.
            if (!item()) return false;
            const char c = peek();
            if (c == ',') {
                ++pos_;
                if (peek() == ']') return fail_here("trailing comma");
                continue;
            }
            if (c == ']') {
                ++pos_;
                return true;
            }
            return c == '\0' ? fail_here("EOF while parsing a list") : fail_here("expected `,` or `]`");
        }
    }

    // The string whose quote is next; its decoded text appended to out.
    bool string(std::string& out) {
        // Text is appended without clearing `out`, so a caller that reuses a string has to empty
        // it first.
        ++pos_;
        for (;;) {
            // Plain ASCII is copied a run at a time. The run ends at a quote, a backslash, a
            // control byte or the start of a multi-byte character, each of which is handled below.
            std::size_t run = pos_;
            while (run < text_.size()) {
                const auto b = static_cast<unsigned char>(text_[run]);
                if (b == '"' || b == '\\' || b < 0x20 || b >= 0x80) break;
                ++run;
            }
            out.append(text_.data() + pos_, run - pos_);
            pos_ = run;
            if (at_end()) return fail_after("EOF while parsing a string");
            const auto b = static_cast<unsigned char>(text_[pos_]);
            if (b == '"') {
                ++pos_;
                return true;
            }
            // A raw newline or tab inside a string is refused; it has to be written as an escape.
            if (b < 0x20) return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
            if (b >= 0x80) {
                char32_t code = 0;
                // The decoder returns the length of the character, or 0 when the bytes are
                // malformed. The original bytes are copied, so the code point itself is not
                // needed.
                const std::size_t n = utf8_decode(text_, pos_, code);
                if (n == 0) return fail_here("invalid unicode code point");
                out.append(text_.data() + pos_, n);
                pos_ += n;
                continue;
            }
            if (!escape(out)) return false;
        }
    }

private:
    // Matches the literal byte by byte, so "nulx" fails at the x and "nul" at the end of the text.
    // What follows the word is left to the caller: in "nullx" the x fails as a missing separator
    // or as trailing characters.
    bool word(std::string_view w, Json& out, Json value) {
        for (char c : w) {
            if (at_end()) return fail_here("EOF while parsing a value");
            if (text_[pos_] != c) return fail_here("expected ident");
            ++pos_;
        }
        out = std::move(value);
        return true;
    }

    // Reads exactly four digits, each shifting the value by 16: "00e9" gives 14 * 16 + 9 = 233.
    bool hex4(std::uint32_t& v) {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            if (at_end()) return fail_after("EOF while parsing a string");
            const char c = text_[pos_];
            int d = -1;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            if (d < 0) return fail_here("invalid escape");
            v = v * 16 + static_cast<std::uint32_t>(d);
            ++pos_;
        }
        return true;
    }

    bool escape(std::string& out) {
        // The string loop calls this with the cursor on the backslash. One-letter escapes share
        // the final step past their letter, while the `u` case returns on its own because hex4 has
        // already moved the cursor.
        ++pos_;  // the backslash
        if (at_end()) return fail_after("EOF while parsing a string");
        const char c = text_[pos_];
        switch (c) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                ++pos_;
                std::uint32_t v = 0;
                if (!hex4(v)) return false;
                // The second half of a surrogate pair cannot come first.
                if (v >= 0xDC00 && v <= 0xDFFF) return fail_after("lone leading surrogate in hex escape");
                if (v >= 0xD800 && v <= 0xDBFF) {
                    if (pos_ + 1 >= text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
                        return fail_after("unexpected end of hex escape");
                    }
                    pos_ += 2;
                    std::uint32_t low = 0;
                    if (!hex4(low)) return false;
                    if (low < 0xDC00 || low > 0xDFFF) return fail_after("lone leading surrogate in hex escape");
                    v = 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00);
                }
                utf8_append(out, static_cast<char32_t>(v));
                return true;
            }
            default: return fail_here("invalid escape");
        }
        ++pos_;
        return true;
    }

    bool number(Json& out) {
        // The grammar is checked by hand because strtod takes more than JSON allows, such as
        // hexadecimal, "inf" or a leading plus sign.
        const std::size_t start = pos_;
        // Cleared by a fraction or an exponent, so 1.0 and 1e3 become doubles although their
        // values are whole.
        bool whole = true;
        if (text_[pos_] == '-') ++pos_;
        if (at_end()) return fail_here("EOF while parsing a value");
        if (text_[pos_] == '0') {
            ++pos_;
            // A leading zero must stand alone: 0 and 0.5 pass, 01 does not.
            if (!at_end() && text_[pos_] >= '0' && text_[pos_] <= '9') return fail_here("invalid number");
        } else if (text_[pos_] >= '1' && text_[pos_] <= '9') {
            while (!at_end() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
        } else {
            return fail_here("invalid number");
        }
        if (!at_end() && text_[pos_] == '.') {
            whole = false;
            ++pos_;
            if (at_end()) return fail_here("EOF while parsing a value");
            // At least one digit must follow the point, so "1." and "1.e5" are refused.
            if (text_[pos_] < '0' || text_[pos_] > '9') return fail_here("invalid number");
            while (!at_end() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
        }
        if (!at_end() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            whole = false;
            ++pos_;
            if (!at_end() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
            if (at_end()) return fail_here("EOF while parsing a value");
            if (text_[pos_] < '0' || text_[pos_] > '9') return fail_here("invalid number");
            while (!at_end() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
        }
        // The C conversion functions need a terminated string, which a view into the text is not.
        const std::string digits(text_.substr(start, pos_ - start));
        // Whole numbers stay integers so that large ones keep every digit: 9007199254740993 has no
        // exact double. The minus sign picks the signed type, and unsigned64 later relies on that
        // difference.
        if (whole) {
            // The conversions set errno on overflow but do not clear it on success. A value that
            // does not fit, such as 18446744073709551616, falls through and is kept as a double.
            errno = 0;
            if (digits.front() == '-') {
                const long long v = std::strtoll(digits.c_str(), nullptr, 10);
                if (errno == 0) {
                    out = static_cast<std::int64_t>(v);
                    return true;
                }
            } else {
                const unsigned long long v = std::strtoull(digits.c_str(), nullptr, 10);
                if (errno == 0) {
                    out = static_cast<std::uint64_t>(v);
                    return true;
                }
            }
        }
        const double d = std::strtod(digits.c_str(), nullptr);
        // A number like 1e999 overflows to infinity, which no record may hold.
        if (!std::isfinite(d)) return fail_after("number out of range");
        out = d;
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// Typed values: a value of another kind is read whole and named in the fault.
class RecordReader {
public:
    explicit RecordReader(ArchiveText& in) : in_(in) {}

    // The mismatched value is read to its end first, so the message can describe it and the
    // position falls after it. If that value is malformed itself, its syntax fault is reported
    // instead.
    bool wrong(std::uint32_t depth, std::string_view expected) {
        Json found;
        if (!in_.value(found, depth)) return false;
        return in_.fail_after(invalid_type_text(found, expected));
    }

    bool text(std::string& out, std::uint32_t depth) {
        if (in_.peek() != '"') return wrong(depth, "a string");
        // The string reader appends, so old content must go first.
        out.clear();
        return in_.string(out);
    }
    bool optional_text(std::optional<std::string>& out, std::uint32_t depth) {
        // Among JSON values only null starts with n. Reading it through value still refuses a
        // misspelt word.
        if (in_.peek() == 'n') {
            Json v;
            if (!in_.value(v, depth)) return false;
            out.reset();
            return true;
        }
        std::string s;
        if (!text(s, depth)) return false;
        out = std::move(s);
        return true;
    }
    bool unsigned64(std::uint64_t& out, std::uint32_t depth, std::string_view expected) {
        const char c = in_.peek();
        // Values that are not numbers go to wrong(); the kind of number is settled after reading.
        if (c != '-' && (c < '0' || c > '9')) return wrong(depth, expected);
        Json v;
        if (!in_.value(v, depth)) return false;
        if (v.is_number_unsigned()) {
            out = v.get<std::uint64_t>();
            return true;
        }
        // A negative number such as -5 is of the right type with a bad value, while 1.5 or a
        // number beyond 64 bits was read as a double and is reported as a wrong type.
        if (v.is_number_integer()) return in_.fail_after(invalid_value_text(v, expected));
        return in_.fail_after(invalid_type_text(v, expected));
    }
    bool float64(double& out, std::uint32_t depth) {
        const char c = in_.peek();
        if (c != '-' && (c < '0' || c > '9')) return wrong(depth, "f64");
        Json v;
        if (!in_.value(v, depth)) return false;
        // Integers convert here, so a cost written as 3 reads as 3.0.
        out = v.get<double>();
        return true;
    }
    bool axes(std::pair<std::uint64_t, std::uint64_t>& out, std::uint32_t depth) {
        constexpr std::string_view pair = "an array of length 2";
        if (in_.peek() != '[') return wrong(depth, pair);
        if (depth >= archive_depth_limit) return in_.fail_here("recursion limit exceeded");
        std::size_t count = 0;
        std::uint64_t values[2] = {0, 0};
        const bool read = in_.array([&] {
            std::uint64_t v = 0;
            if (!unsigned64(v, depth + 1, "u64")) return false;
            // Items past the second are still read and counted but not stored, so [1,2,3] is
            // reported with its true length of 3.
            if (count < 2) values[count] = v;
            ++count;
            return true;
        });
        if (!read) return false;
        if (count != 2) return in_.fail_after("invalid length " + std::to_string(count) + ", expected " + std::string(pair));
        out = {values[0], values[1]};
        return true;
    }

    // A record: each of its `names` at most once (a second is refused where its name ends),
    // others skipped; `seen` gains a bit per name read.
    template <class Member>
    bool record(std::uint32_t depth, std::string_view type, std::span<const char* const> names, std::uint32_t& seen,
                Member&& member) {
        if (in_.peek() != '{') return wrong(depth, type);
        if (depth >= archive_depth_limit) return in_.fail_here("recursion limit exceeded");
        return in_.object(depth, [&](std::string& key) {
            // A name's place in the list is its bit in `seen`, so a list can hold at most 32
            // names.
            for (std::uint32_t bit = 0; bit < names.size(); ++bit) {
                if (key != names[bit]) continue;
                // Tested before the colon is read, so that the position is the end of the repeated
                // name.
                if ((seen & (1u << bit)) != 0) return in_.fail_after("duplicate field `" + key + "`");
                seen |= 1u << bit;
                break;
            }
            // The colon is taken here, so `member` starts directly at the value.
            if (!in_.expect_colon()) return false;
            return member(key);
        });
    }

    bool skip(std::uint32_t depth) {
        // An unknown member is still parsed in full, so malformed text inside it is a fault like
        // any other.
        Json ignored;
        return in_.value(ignored, depth);
    }

    ArchiveText& in_;
};

bool has_bit(std::uint32_t seen, std::uint32_t bit) { return (seen & (1u << bit)) != 0; }

// The first required name not read, reported where the record ended.
bool all_required(ArchiveText& in, std::span<const char* const> names, std::uint32_t seen, std::uint32_t optional) {
    // Bits follow the order of `names`, so when several fields are missing the earliest in that
    // list is reported.
    for (std::uint32_t bit = 0; bit < names.size(); ++bit) {
        if (!has_bit(optional, bit) && !has_bit(seen, bit)) {
            return in.fail_after("missing field `" + std::string(names[bit]) + "`");
        }
    }
    return true;
}

constexpr const char* entry_names[] = {"id", "parent", "proposer", "note", "source", "cost", "axes", "strength", "at", "sealed"};
// Bits 1, 3 and 9 stand for parent, note and sealed. Reordering or inserting names above means
// changing this mask too.
constexpr std::uint32_t entry_optional = (1u << 1) | (1u << 3) | (1u << 9);

bool read_entry(RecordReader& r, Entry& e, std::uint32_t depth) {
    std::uint32_t seen = 0;
    // Fields lie one level below the record, and that level counts towards the nesting limit.
    const std::uint32_t d = depth + 1;
    const bool read = r.record(depth, "struct Entry", entry_names, seen, [&](const std::string& key) {
        if (key == "id") return r.text(e.id, d);
        if (key == "parent") return r.optional_text(e.parent, d);
        if (key == "proposer") return r.text(e.proposer, d);
        if (key == "note") return r.optional_text(e.note, d);
        if (key == "source") return r.text(e.source, d);
        if (key == "cost") return r.float64(e.cost, d);
        if (key == "axes") return r.axes(e.axes, d);
        if (key == "strength") return r.text(e.strength, d);
        if (key == "at") return r.unsigned64(e.at, d, "u64");
        if (key == "sealed") {
            // The seal is carried as it stands, whatever its shape; read_archive hands it to
            // entry_seal_problem later. A null counts as no seal.
            Json v;
            if (!r.in_.value(v, d)) return false;
            if (v.is_null()) e.sealed.reset();
            else e.sealed = std::move(v);
            return true;
        }
        return r.skip(d);
    });
    // Missing fields are looked for only after the whole record has been read, since its members
    // may come in any order.
    return read && all_required(r.in_, entry_names, seen, entry_optional);
}

constexpr const char* stats_names[] = {"evaluations", "verified", "kept", "improvements", "duplicates", "seconds", "joules"};

bool read_stats(RecordReader& r, Stats& s, std::uint32_t depth) {
    std::uint32_t seen = 0;
    const std::uint32_t d = depth + 1;
    // Must keep the order of the first five stats_names, because the loop below pairs the two by
    // index.
    std::uint64_t* counters[] = {&s.evaluations, &s.verified, &s.kept, &s.improvements, &s.duplicates};
    const bool read = r.record(depth, "struct Stats", stats_names, seen, [&](const std::string& key) {
        for (std::uint32_t i = 0; i < 5; ++i) {
            if (key == stats_names[i]) return r.unsigned64(*counters[i], d, "u64");
        }
        if (key == "seconds") return r.float64(s.seconds, d);
        if (key == "joules") {
            // A null means not measured, the same as leaving the member out; skip still has to
            // consume it.
            if (r.in_.peek() == 'n') {
                s.joules.reset();
                return r.skip(d);
            }
            double j = 0;
            if (!r.float64(j, d)) return false;
            s.joules = j;
            return true;
        }
        return r.skip(d);
    });
    // Bit 6 is joules, the one optional counter.
    return read && all_required(r.in_, stats_names, seen, 1u << 6);
}

constexpr const char* archive_names[] = {"spec", "entries", "cells", "seen", "stats"};

bool read_archive_record(RecordReader& r, Archive& a) {
    std::uint32_t seen = 0;
    // The archive itself is at depth 0, its members at 1, the items of its lists at 2 and the
    // fields of an entry at 3.
    const std::uint32_t d = 1;
    const bool read = r.record(0, "struct Archive", archive_names, seen, [&](const std::string& key) {
        if (key == "spec") return r.text(a.spec, d);
        if (key == "entries") {
            if (r.in_.peek() != '[') return r.wrong(d, "a sequence");
            a.entries.clear();
            return r.in_.array([&] {
                // The entry is added first and filled in place. A fault can leave it half read,
                // but read_archive then returns the fault and drops the whole archive.
                a.entries.emplace_back();
                return read_entry(r, a.entries.back(), d + 1);
            });
        }
        if (key == "cells") {
            if (r.in_.peek() != '{') return r.wrong(d, "a map");
            a.cells.clear();
            return r.in_.object(d, [&](std::string& cell) {
                if (!r.in_.expect_colon()) return false;
                std::uint64_t index = 0;
                // The index is not checked here, since the cells may come before the entries in
                // the text; read_archive checks it once both are known.
                if (!r.unsigned64(index, d + 1, "usize")) return false;
                a.cells[cell] = index;  // a key given twice takes the later value
                return true;
            });
        }
        if (key == "seen") {
            if (r.in_.peek() != '[') return r.wrong(d, "a sequence");
            a.seen.clear();
            return r.in_.array([&] {
                std::string digest;
                if (!r.text(digest, d + 1)) return false;
                // The set merges repeated digests without a fault.
                a.seen.insert(std::move(digest));
                return true;
            });
        }
        if (key == "stats") return read_stats(r, a.stats, d);
        return r.skip(d);
    });
    // Bit 3 is `seen`: an archive without that list reads as one with no digests.
    return read && all_required(r.in_, archive_names, seen, 1u << 3);
}

std::string fault_text(std::string_view text, const ArchiveFault& fault) {
    std::uint64_t line = 1;
    std::size_t line_start = 0;
    const std::size_t end = std::min(fault.end, text.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return fault.text + " at line " + std::to_string(line) + " column " + std::to_string(end - line_start);
}

}  // namespace

// The checks run from cheap and general to specific: syntax and shape, the specification, the cell
// indices, then the seals. The first failure is returned, and no partly read archive leaves this
// function.
Result<Archive> read_archive(const PreparedSpec& prepared, std::string_view text, EntrySeals seals,
                             const std::array<std::uint8_t, 32>* owner) {
    ArchiveText in(text);
    RecordReader reader(in);
    Archive archive;
    // Empty text is reported as an early end and not as a value of the wrong type.
    if (in.peek() == '\0') {
        in.fail_here("EOF while parsing a value");
    } else if (read_archive_record(reader, archive) && in.peek() != '\0') {
        // A complete record must be followed by nothing but white space.
        in.fail_here("trailing characters");
    }
    if (in.fault) return fail("the archive is not one: " + fault_text(text, *in.fault));
    // The stored digest ties the archive to one specification, so a changed one no longer matches,
    // and costs found under different rules are not mixed.
    if (archive.spec != specification_digest(prepared.spec)) {
        return fail("this archive was built for another specification (or this one changed); start a new one");
    }
    const std::size_t n = archive.entries.size();
    // Ensures that each index points at an entry, so cell_holders later finds one for each cell.
    // With 3 entries the highest index accepted is 2.
    for (const auto& [key, index] : archive.cells) {
        if (index >= n) {
            return fail("the archive is not one: cell " + key + " names entry " + std::to_string(index) + " of " +
                        std::to_string(n));
        }
    }
    for (const Entry& entry : archive.entries) {
        // The seal check gets the archive's own digest, which was just shown to equal that of the
        // prepared specification. The first entry with a problem ends the read.
        if (auto problem = entry_seal_problem(archive.spec, entry, seals == EntrySeals::required, owner))
            return fail(*problem);
    }
    return archive;
}

}  // namespace vop::discover
