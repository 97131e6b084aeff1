/*
 * Reads error-model text into a tree of ModelInstruction, then runs the tree against a
 * ModelBuilder and folds equal error mechanisms into one. read_error_model drives both phases:
 * read_model_block consumes the lines recursively, and apply_model_instructions checks the
 * unrolled size before handing the tree to Applier. Detector and coordinate shifts build up in the
 * builder from pass to pass, so instructions have to be applied in text order. The first failure
 * ends the work and comes back as a CircuitMessage.
 */
#include "sim/detector/model_text.hpp"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "core/double_text.hpp"
#include "core/saturating.hpp"
#include "core/unicode_props.hpp"
#include "core/utf8.hpp"
#include "sim/detector/unroll.hpp"

namespace vop::detector {

namespace {

using Kind = ModelTarget::Kind;

CircuitMessage message_at(std::string text, std::uint64_t line) { return CircuitMessage{std::move(text), line}; }

CircuitMessage as_message(CircuitError error) {
    if (auto* message = std::get_if<CircuitMessage>(&error)) return std::move(*message);
    return CircuitMessage{fmt_circuit_error(error), 0};
}

std::string past_last(std::uint64_t index) {
    return "detector " + std::to_string(index) + " is past the 16777216 a model here holds";
}

// Splits at runs of Unicode white space.
std::vector<std::string_view> white_space_words(std::string_view text) {
    // The words are views into text, which must outlive them. None is empty, and
    // read_model_targets relies on that when it calls front().
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    std::size_t start = std::string_view::npos;
    while (pos < text.size()) {
        char32_t code = 0;
        std::size_t n = utf8_decode(text, pos, code);
        const bool space = n != 0 && unicode_white_space(code);
        // A byte that does not decode counts as one byte of a word, which also keeps the loop
        // moving.
        if (n == 0) n = 1;
        if (space && start != std::string_view::npos) {
            words.push_back(text.substr(start, pos - start));
            start = std::string_view::npos;
        } else if (!space && start == std::string_view::npos) {
            start = pos;
        }
        pos += n;
    }
    if (start != std::string_view::npos) words.push_back(text.substr(start));
    return words;
}

// An optional '+' and decimal digits below 2^64.
std::optional<std::uint64_t> whole_count(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so value cannot wrap. The largest count,
        // 18446744073709551615, ends in 5: after 1844674407370955161 the digit 5 passes and 6 is
        // refused.
        if (value > (~std::uint64_t{0} - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

bool model_name(std::string_view name) {
    return name == "repeat" || name == "error" || name == "detector" || name == "logical_observable" ||
           name == "shift_detectors";
}

// Keeps ids ascending and without duplicates. Naming an id a second time removes it, because two
// flips cancel: [1, 4] toggled by 4 becomes [1]. The order matters to mechanism_key, where equal
// sets must give equal bytes.
void toggle_sorted(std::vector<std::uint32_t>& ids, std::uint32_t id) {
    const auto at = std::lower_bound(ids.begin(), ids.end(), id);
    if (at != ids.end() && *at == id) {
        ids.erase(at);
    } else {
        ids.insert(at, id);
    }
}

// Error lines merge when these bytes match, so the key holds detectors, observables and tag but
// leaves out the probability and the split into parts. The leading count shows where the ids end,
// and the flag byte keeps an empty tag apart from no tag.
std::string mechanism_key(const ErrorMechanism& m) {
    std::string key;
    key.reserve(4 + 4 * m.detectors.size() + 9 + (m.tag ? m.tag->size() : 0));
    const auto put = [&key](const void* bytes, std::size_t n) { key.append(static_cast<const char*>(bytes), n); };
    const auto count = static_cast<std::uint32_t>(m.detectors.size());
    put(&count, 4);
    if (count != 0) put(m.detectors.data(), 4 * m.detectors.size());
    put(&m.observables, 8);
    key.push_back(m.tag ? '\1' : '\0');
    if (m.tag) key.append(*m.tag);
    return key;
}

// Stands in a memo for a line whose targets cancelled out, where there is no position in
// mechanisms to remember.
constexpr std::size_t adds_nothing = static_cast<std::size_t>(-1);

// What an error line came to the last time it was applied, at which detector shift.
struct Memo {
    bool set = false;
    std::uint64_t shift = 0;
    std::size_t mechanism = adds_nothing;
};

// What a distinct mechanism holds: its record, its lists, its key in the index and its memo.
std::uint64_t mechanism_footprint(const ErrorMechanism& m, const std::string& key) {
    constexpr std::uint64_t block = 16;  // a heap block's bookkeeping
    // An estimate built from element counts. The key is charged as well as the lists because
    // index_of holds it separately.
    std::uint64_t bytes = sizeof(ErrorMechanism) + block + 4 * m.detectors.size() + key.size() + 64 + sizeof(Memo);
    for (const MechanismPart& part : m.parts) bytes += sizeof(MechanismPart) + 2 * block + 4 * part.detectors.size();
    if (m.tag) bytes += block + m.tag->size();
    return bytes;
}

// The state of one walk over the tree. index_of maps a mechanism_key to a position in
// builder.mechanisms, so that list may only grow at its end during the walk. memo is indexed by
// instruction ordinal, and held sums the footprints of distinct mechanisms against job_bytes. The
// builder is held by reference and must outlive this.
struct Applier {
    ModelBuilder& builder;
    std::uint64_t job_bytes;
    std::unordered_map<std::string, std::size_t> index_of;
    std::vector<Memo> memo;
    std::uint64_t held = 0;

    // The probability that exactly one of two independent events happens, since both together
    // cancel. For 0.1 and 0.2 this is 0.2 + 0.1 - 0.04 = 0.26.
    static double fold(double kept, double q) { return q + kept - 2 * kept * q; }

    std::optional<CircuitMessage> error_line(const ModelInstruction& in) {
        if (in.args.size() != 1) return message_at("error takes one probability", in.line);
        const double p = in.args[0].value;
        // The negated form refuses NaN too, which fails both comparisons.
        if (!(p >= 0.0 && p <= 1.0)) {
            return message_at("probability " + double_plain_text(p) + " is outside [0, 1]", in.line);
        }
        if (memo.size() <= in.ordinal) memo.resize(in.ordinal + 1);
        Memo& seen = memo[in.ordinal];
        // The same line at the same shift flips the same detectors: only the fold is new.
        if (seen.set && seen.shift == builder.detector_shift) {
            // The counts in the builder were raised when the memo was made, so they need no second
            // look. A line repeated without a shift therefore costs one fold per pass.
            if (seen.mechanism != adds_nothing) {
                ErrorMechanism& kept = builder.mechanisms[seen.mechanism];
                kept.probability = fold(kept.probability, p);
            }
            return std::nullopt;
        }
        // Each '^' opens another part. `D0 D1 ^ D1 L0` gives {D0, D1} and {D1, L0}; combined
        // below, D1 cancels and the mechanism flips D0 and L0.
        std::vector<MechanismPart> parts(1);
        for (const ModelTarget& target : in.targets) {
            switch (target.kind) {
                case Kind::Separator:
                    parts.emplace_back();
                    break;
                case Kind::Observable:
                    // Checked before the bit is formed, as shifting a 64-bit value by 64 or more
                    // is undefined.
                    if (target.value > 63) return message_at("observable indices are 0 to 63", in.line);
                    builder.observable_count =
                        std::max(builder.observable_count, static_cast<std::uint32_t>(target.value + 1));
                    parts.back().observables ^= std::uint64_t{1} << target.value;
                    break;
                case Kind::Detector: {
                    // The sum cannot wrap: shift_line refuses a shift of max_model_detectors or
                    // more, and read_model_targets a detector number that large.
                    const std::uint64_t index = builder.detector_shift + target.value;
                    if (index >= max_model_detectors) return message_at(past_last(index), in.line);
                    builder.detector_count = std::max(builder.detector_count, index + 1);
                    toggle_sorted(parts.back().detectors, static_cast<std::uint32_t>(index));
                    break;
                }
                case Kind::Count:
                    return message_at("error takes detector and observable targets", in.line);
            }
        }
        ErrorMechanism m;
        for (const MechanismPart& part : parts) {
            // A part whose targets cancel, as in `D0 D0 ^ D1`, is refused just like one with
            // nothing written in it. Without a separator an empty part is accepted and simply
            // yields no mechanism.
            if (parts.size() > 1 && part.detectors.empty() && part.observables == 0) {
                return message_at("a part between '^' separators is empty", in.line);
            }
            m.detectors = xor_sorted(m.detectors, part.detectors);
            m.observables ^= part.observables;
        }
        // Set before the early return, so a line that cancels out is remembered as well.
        seen = Memo{true, builder.detector_shift, adds_nothing};
        if (m.detectors.empty() && m.observables == 0) return std::nullopt;
        m.tag = in.tag;
        m.probability = p;
        if (parts.size() > 1) {
            m.parts = std::move(parts);
        } else {
            // Without a separator the one part equals the whole, so a stored mechanism has at
            // least one part.
            m.parts.push_back(MechanismPart{m.detectors, m.observables});
        }
        std::string key = mechanism_key(m);
        // Offers the position the mechanism is about to take, which holds only if the push_back
        // below comes before any other growth. For a known key the old position stays, and the
        // mechanism stored first keeps its own parts.
        const auto [at, fresh] = index_of.try_emplace(std::move(key), builder.mechanisms.size());
        seen.mechanism = at->second;
        if (fresh) {
            // Charged before storing and once per distinct mechanism; further lines with the same
            // key add nothing to held.
            held += mechanism_footprint(m, at->first);
            if (held > job_bytes) {
                return message_at("the error mechanisms read so far take more than " + std::to_string(job_bytes) +
                                      " bytes, the most a job here takes; give a model with fewer distinct mechanisms",
                                  in.line);
            }
            builder.mechanisms.push_back(std::move(m));
        } else {
            ErrorMechanism& kept = builder.mechanisms[at->second];
            kept.probability = fold(kept.probability, p);
        }
        return std::nullopt;
    }

    std::optional<CircuitMessage> detector_line(const ModelInstruction& in) {
        // Target kinds are checked in a pass of their own, so a wrong one is refused before the
        // builder changes.
        for (const ModelTarget& target : in.targets) {
            if (target.kind != Kind::Detector) return message_at("detector takes detector targets", in.line);
        }
        for (const ModelTarget& target : in.targets) {
            const std::uint64_t index = builder.detector_shift + target.value;
            if (index >= max_model_detectors) return message_at(past_last(index), in.line);
            builder.detector_count = std::max(builder.detector_count, index + 1);
            if (in.args.empty()) continue;
            std::vector<double> coords;
            coords.reserve(in.args.size());
            for (std::size_t i = 0; i < in.args.size(); ++i) {
                double c = in.args[i].value;
                // A coordinate without an accumulated offset is taken as written, and offsets
                // beyond the given arguments are ignored.
                if (i < builder.coord_offsets.size()) c += builder.coord_offsets[i];
                coords.push_back(c);
            }
            // A later declaration replaces the coordinates, while one without arguments returns to
            // the loop above and leaves them alone.
            builder.detector_coords[index] = std::move(coords);
        }
        return std::nullopt;
    }

    std::optional<CircuitMessage> observable_line(const ModelInstruction& in) {
        for (const ModelTarget& target : in.targets) {
            if (target.kind != Kind::Observable || target.value > 63) {
                return message_at("logical_observable takes observable targets L0 to L63", in.line);
            }
        }
        for (const ModelTarget& target : in.targets) {
            // A declaration only raises the count, to 64 at most, and adds no mechanism.
            builder.observable_count = std::max(builder.observable_count, static_cast<std::uint32_t>(target.value + 1));
        }
        return std::nullopt;
    }

    std::optional<CircuitMessage> shift_line(const ModelInstruction& in) {
        std::uint64_t shift = 0;
        if (in.targets.size() > 1 || (in.targets.size() == 1 && in.targets[0].kind != Kind::Count)) {
            return message_at("shift_detectors takes one count", in.line);
        }
        if (in.targets.size() == 1) shift = in.targets[0].value;
        const std::uint64_t sum = builder.detector_shift + shift;
        // A wrapped sum is smaller than shift. Pinning it to the largest value makes the limit
        // test below refuse it, where the wrapped number might have passed.
        builder.detector_shift = sum < shift ? ~std::uint64_t{0} : sum;
        if (builder.detector_shift >= max_model_detectors) return message_at(past_last(builder.detector_shift), in.line);
        // Grows with zeros and never shrinks, so a shift with fewer arguments leaves the later
        // offsets as they were. Without a target, only the coordinates move.
        if (builder.coord_offsets.size() < in.args.size()) builder.coord_offsets.resize(in.args.size(), 0.0);
        for (std::size_t i = 0; i < in.args.size(); ++i) builder.coord_offsets[i] += in.args[i].value;
        return std::nullopt;
    }

    std::optional<CircuitMessage> apply(const std::vector<ModelInstruction>& instructions) {
        for (const ModelInstruction& in : instructions) {
            if (in.is_block) {
                // Each pass counts one on top of its body. pass_size uses the same rule, and the
                // two must agree for the check made in advance to match instruction_count.
                // Detector shifts are not undone between passes.
                for (std::uint64_t pass = 0; pass < in.count; ++pass) {
                    ++builder.instruction_count;
                    if (auto failed = apply(in.body)) return failed;
                }
                continue;
            }
            ++builder.instruction_count;
            // Reading let only the four names through; their first letters tell them apart.
            std::optional<CircuitMessage> failed;
            switch (in.name.front()) {
                case 'e': failed = error_line(in); break;
                case 'd': failed = detector_line(in); break;
                case 'l': failed = observable_line(in); break;
                default: failed = shift_line(in); break;
            }
            if (failed) return failed;
        }
        return std::nullopt;
    }
};

// The instructions of one pass of `instructions`, a block's pass counting one, saturating.
std::uint64_t pass_size(const std::vector<ModelInstruction>& instructions) {
    std::uint64_t total = 0;
    for (const ModelInstruction& in : instructions) {
        // A block of 3 passes over 2 plain instructions comes to 3 * (1 + 2) = 9. Since a pass
        // itself counts, an empty body with a huge count still reaches the limit.
        const std::uint64_t own = in.is_block ? sat_mul(in.count, sat_add(1, pass_size(in.body))) : 1;
        total = sat_add(total, own);
    }
    return total;
}

// Where the unrolled count first passes the limit, found by arithmetic before anything is
// unrolled: the line of the innermost block whose pass ends past it, as a pass-by-pass count
// would report. `count` is the count so far.
std::optional<std::uint64_t> past_limit_line(const std::vector<ModelInstruction>& instructions, std::uint64_t& count) {
    for (const ModelInstruction& in : instructions) {
        if (!in.is_block) {
            // Plain instructions only move the count; the line reported is that of a block.
            count = sat_add(count, 1);
            continue;
        }
        if (in.count == 0) continue;
        const std::uint64_t per_pass = sat_add(1, pass_size(in.body));
        // Dividing the room avoids a product that could overflow, and per_pass is at least 1. If
        // the limit were 10, with nothing counted yet, 4 passes of 3 would go: 10 / 3 = 3 fit, the
        // count moves to 9, and the fourth pass crosses.
        const std::uint64_t room = count < max_model_instructions ? max_model_instructions - count : 0;
        if (in.count <= room / per_pass) {
            count += in.count * per_pass;
            continue;
        }
        count += room / per_pass * per_pass;
        count = sat_add(count, 1);  // the pass that crosses
        // Walks the body of the crossing pass from the current count, in case a nested block
        // crosses first; otherwise this block is the innermost one.
        if (auto inner = past_limit_line(in.body, count)) return inner;
        return in.line;
    }
    return std::nullopt;
}

}  // namespace

ModelResult<std::vector<ModelTarget>> read_model_targets(std::uint64_t line_number, std::string_view text) {
    std::vector<ModelTarget> targets;
    for (std::string_view word : white_space_words(text)) {
        ModelTarget target;
        if (word == "^") {
            target.kind = Kind::Separator;
        } else if (word.front() == 'L' || word.front() == 'D') {
            const bool detector = word.front() == 'D';
            auto index = read_target_number(line_number, word.substr(1), detector ? "a detector" : "an observable");
            if (!index) return as_message(std::move(index).take_error());
            // Bounds the number before any shift; error_line and detector_line test it again with
            // the shift added. Observable numbers get their limit of 63 only when applied.
            if (detector && *index >= max_model_detectors) return message_at(past_last(*index), line_number);
            target.kind = detector ? Kind::Detector : Kind::Observable;
            target.value = *index;
        } else {
            const auto count = whole_count(word);
            if (!count) return message_at("'" + std::string(word) + "' is not a target", line_number);
            target.kind = Kind::Count;
            target.value = *count;
        }
        targets.push_back(target);
    }
    return targets;
}

ModelResult<std::vector<ModelInstruction>> read_model_block(const std::vector<CircuitLine>& lines,
                                                            std::size_t& position, bool in_block,
                                                            std::uint64_t block_line, std::uint32_t depth,
                                                            std::uint64_t& ordinal) {
    if (in_block && depth > max_block_depth) {
        return message_at(
            "blocks nested deeper than 32: write the inner ones out, or fold them into one with the product of their counts",
            block_line);
    }
    std::vector<ModelInstruction> out;
    while (true) {
        if (position >= lines.size()) {
            if (in_block) return message_at("this repeat block is not closed", block_line);
            return out;
        }
        // position is shared with the recursive calls, so after a nested block the outer loop goes
        // on just past its '}'.
        const CircuitLine& line = lines[position++];
        if (line.text == "}") {
            if (!in_block) return message_at("unmatched '}'", line.line);
            return out;
        }
        auto head = read_instruction_head(line.line, line.text);
        if (!head) return as_message(std::move(head).take_error());
        if (!model_name(head->name)) {
            return message_at("unsupported model instruction '" + head->name + "'", line.line);
        }
        ModelInstruction instruction;
        instruction.tag = std::move(head->tag);
        instruction.line = line.line;
        instruction.name = std::move(head->name);
        // Counts in text order across all depths, blocks included. Each instruction thus owns one
        // memo slot, which all passes of its block share.
        instruction.ordinal = ordinal++;
        if (instruction.name == "repeat") {
            const std::string_view targets = head->targets;
            std::optional<std::uint64_t> count;
            // The brace has to be the last character; with it removed, `5 {` and `5{` both give 5,
            // while a lone `{` leaves no digits and is refused.
            if (!targets.empty() && targets.back() == '{') {
                count = whole_count(trim_white_space(targets.substr(0, targets.size() - 1)));
            }
            if (!count) return message_at("expected 'repeat <n> {'", line.line);
            auto body = read_model_block(lines, position, true, line.line, depth + 1, ordinal);
            if (!body) return std::move(body).take_error();
            instruction.is_block = true;
            instruction.count = *count;
            instruction.body = std::move(*body);
            out.push_back(std::move(instruction));
            continue;
        }
        instruction.args = std::move(head->args);
        auto targets = read_model_targets(line.line, head->targets);
        if (!targets) return std::move(targets).take_error();
        instruction.targets = std::move(*targets);
        out.push_back(std::move(instruction));
    }
}

std::optional<CircuitMessage> apply_model_instructions(ModelBuilder& builder,
                                                       const std::vector<ModelInstruction>& instructions,
                                                       std::uint64_t job_bytes) {
    // Counts on a copy, so a refusal here leaves the builder untouched. Starting from its
    // instruction_count makes the limit cover what was applied before.
    std::uint64_t count = builder.instruction_count;
    if (const auto line = past_limit_line(instructions, count)) {
        return message_at("the blocks unroll to more than " + std::to_string(max_model_instructions) + " instructions",
                          *line);
    }
    // The index, the memos and the held bytes start empty, so mechanisms merge only with those
    // added in the same call.
    Applier applier{builder, job_bytes, {}, {}};
    return applier.apply(instructions);
}

ModelResult<ModelBuilder> read_error_model(std::string_view text, std::uint64_t job_bytes) {
    const std::vector<CircuitLine> lines = read_circuit_lines(text);
    std::size_t position = 0;
    std::uint64_t ordinal = 0;
    auto instructions = read_model_block(lines, position, false, 0, 0, ordinal);
    if (!instructions) return std::move(instructions).take_error();
    // Local until everything has been applied, so a failure halfway hands back the message and no
    // partly filled builder.
    ModelBuilder builder;
    if (auto failed = apply_model_instructions(builder, *instructions, job_bytes)) return std::move(*failed);
    return builder;
}

}  // namespace vop::detector
