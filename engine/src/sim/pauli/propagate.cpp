/*
 * Computes the expectation of a weighted sum of Pauli strings after a circuit by carrying the sum
 * backwards through the steps. spd_propagate checks the input and opens a pool when there are
 * several workers; propagate_checked queues Clifford steps, and at a rotation flushes the queue,
 * splits the terms that anticommute with the generator and truncates. PauliSum is the shared
 * state: strings, coefficients, a hash index of positions and a count of zero coefficients,
 * `dead`. Conjugation changes strings in place and marks the index stale, so it must be rebuilt
 * before the next lookup.
 */
#include "sim/pauli/propagate.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/double_text.hpp"
#include "core/angle_reduction.hpp"
#include "sim/pauli/term_chunks.hpp"

namespace vop::spd {

namespace {

String term_of(const PauliSum& sum, std::uint64_t p) { return sum.term(p); }

// The mask stands in for a modulo and needs a power-of-two table, which spd_rebuild_index provides
// by doubling from 16.
std::uint64_t home_slot(const PauliSum& sum, String s) { return spd_string_hash(s) & (sum.slots.size() - 1); }

// Zeroed terms stay stored until they are compacted, so the stored count alone can overstate the
// sum.
std::uint64_t live_terms(const PauliSum& sum) { return sum.term_count() - sum.dead; }

// The slot holding an equal string, or the empty slot where the probe ended.
std::uint64_t probe(const PauliSum& sum, String s, bool& found) {
    // The probe ends because the table keeps empty slots: inserts and rebuilds leave it at most
    // half full.
    const std::uint64_t mask = sum.slots.size() - 1;
    std::uint64_t slot = home_slot(sum, s);
    while (true) {
        const std::uint32_t held = sum.slots[slot];
        if (held == empty_slot) {
            found = false;
            return slot;
        }
        if (spd_strings_equal(term_of(sum, held), s)) {
            found = true;
            return slot;
        }
        slot = (slot + 1) & mask;
    }
}

// Enters position p without comparing strings, so the caller must know that no equal string is
// indexed. The compare-exchange lets threads fill the table together: the loser of a slot tries
// the next. Which string lands first can vary, but probe finds both, as it walks on past unequal
// strings.
void claim_slot(PauliSum& sum, std::uint64_t p) {
    const std::uint64_t mask = sum.slots.size() - 1;
    std::uint64_t slot = home_slot(sum, term_of(sum, p));
    while (true) {
        std::atomic_ref<std::uint32_t> cell(sum.slots[slot]);
        std::uint32_t expected = empty_slot;
        if (cell.compare_exchange_strong(expected, static_cast<std::uint32_t>(p))) return;
        slot = (slot + 1) & mask;
    }
}

// A rotation's partner term. It owns its string, so growing the sum cannot invalidate it.
struct NewTerm {
    std::vector<std::uint64_t> string;
    double coefficient = 0.0;
};

struct Rotation {
    std::vector<std::uint64_t> p;
    double s = 0.0;
    double c = 0.0;
};

// The rotation of one live stored term: its partner (answered) and its own coefficient times c.
bool rotate_term(const Rotation& rot, String q, double& a, NewTerm& out) {
    // Commuting terms pass through a rotation unchanged, and a dead term would yield nothing.
    if (a == 0.0 || !spd_anticommutes(q, rot.p)) return false;
    out.string.assign(q.size(), 0);
    const std::uint64_t k = spd_product(q, rot.p, out.string);
    // Anticommuting strings multiply to a phase of i or -i. Times the rotation's own -i this is
    // real: k = 1 gives +s * a, k = 3 gives -s * a.
    out.coefficient = (k & 3) == 1 ? rot.s * a : -(rot.s * a);
    a = a * rot.c;
    return true;
}

// Adds `value` to the coefficient at p, keeping `dead`; answers the change in live terms.
std::int64_t add_into(double& stored, double value) {
    const double old = stored;
    stored = value + old;
    // With 0.5 stored, adding -0.5 answers -1; callers subtract the answer from `dead`, which then
    // rises by one.
    if (old == 0.0 && stored != 0.0) return 1;
    if (old != 0.0 && stored == 0.0) return -1;
    return 0;
}

// The sum with the Clifford entries still to be applied to it. While the batch is not empty the
// strings lag behind the steps already read, but the live count is right, as conjugation maps
// terms one to one.
struct Kernel {
    std::size_t workers;
    Pool* pool;
    PauliSum sum;
    std::vector<CliffordEntry> batch;

    Status apply_batch() {
        if (batch.empty()) return {};
        const std::span<const CliffordEntry> entries(batch);
        // One pass applies the whole queue to each term. Strings change where they stand, so their
        // old slots no longer match their hashes.
        Status done = pool_par_chunks(workers, pool, sum, [&](std::span<std::uint64_t> term, double& coefficient) {
            spd_conjugate_string(entries, term, coefficient);
        });
        batch.clear();
        sum.stale = true;
        return done;
    }

    Status rotate(const Rotation& rot) {
        if (sum.stale) {
            if (auto done = spd_rebuild_index(sum, 0, workers, pool); !done) return done;
        }
        const std::uint64_t stored = sum.term_count();
        if (stored >= 32768 && workers != 1) return rotate_parallel(rot);
        // Partners are collected before any is inserted. Two stored strings can be each other's
        // partner, and each must be split by its old coefficient; inserting during the pass would
        // let the later one start from a changed value.
        std::vector<NewTerm> fresh;
        for (std::uint64_t p = 0; p < stored; ++p) {
            NewTerm t;
            if (rotate_term(rot, term_of(sum, p), sum.coefficients[p], t)) fresh.push_back(std::move(t));
        }
        for (const NewTerm& t : fresh) spd_insert_term(sum, t.string, t.coefficient);
        return {};
    }

    // Works in the same stages as the serial path: split the terms, add partners to terms already
    // stored, append the missing ones. The append is serial and sits between parallel stages,
    // because growing the vectors moves what other threads would be reading.
    Status rotate_parallel(const Rotation& rot) {
        const std::uint64_t stored = sum.term_count();
        const std::uint64_t shares = spd_share_count(stored, workers);
        const std::uint64_t length = (stored + shares - 1) / shares;
        const double* base = sum.coefficients.data();
        auto lists = pool_map_chunks(workers, pool, std::span<double>(sum.coefficients), length,
                                     [&](std::span<double> chunk) {
                                         std::vector<NewTerm> out;
                                         // The callback sees just its chunk; the distance from the
                                         // base pointer recovers the term's position and with it
                                         // the string.
                                         const std::uint64_t first = static_cast<std::uint64_t>(chunk.data() - base);
                                         for (std::uint64_t i = 0; i < chunk.size(); ++i) {
                                             NewTerm t;
                                             if (rotate_term(rot, term_of(sum, first + i), chunk[i], t)) {
                                                 out.push_back(std::move(t));
                                             }
                                         }
                                         return out;
                                     });
        if (!lists) return std::move(lists).take_error();
        struct Merged {
            std::int64_t live_change = 0;
            std::vector<std::uint64_t> missing;
        };
        auto merged = pool_map_shares(workers, pool, lists->size(), lists->size(), [&](std::uint64_t start, std::uint64_t end) {
            Merged m;
            for (std::uint64_t l = start; l < end; ++l) {
                const std::vector<NewTerm>& list = (*lists)[l];
                for (std::uint64_t i = 0; i < list.size(); ++i) {
                    bool found = false;
                    const std::uint64_t slot = probe(sum, list[i].string, found);
                    if (found) {
                        // Needs no lock: stored strings are distinct, and distinct strings times
                        // one generator stay distinct, so no two list entries reach the same
                        // coefficient.
                        m.live_change += add_into(sum.coefficients[sum.slots[slot]], list[i].coefficient);
                    } else {
                        // List number high, entry low: entry 5 of list 2 becomes 2 * 2^32 + 5.
                        m.missing.push_back(l << 32 | i);
                    }
                }
            }
            return m;
        });
        if (!merged) return std::move(merged).take_error();
        std::int64_t change = 0;
        std::uint64_t appended = 0;
        for (const Merged& m : *merged) {
            change += m.live_change;
            appended += m.missing.size();
        }
        sum.dead = static_cast<std::uint64_t>(static_cast<std::int64_t>(sum.dead) - change);
        // Makes room before the append, so the table is at most half full once the new terms are
        // claimed. The rebuild enters the terms already stored; `appended` just reserves slots.
        if (2 * (stored + appended) > sum.slots.size()) {
            if (auto done = spd_rebuild_index(sum, appended, workers, pool); !done) return done;
        }
        for (const Merged& m : *merged) {
            for (std::uint64_t code : m.missing) {
                const NewTerm& t = (*lists)[code >> 32][code & 0xFFFFFFFFu];
                sum.strings.insert(sum.strings.end(), t.string.begin(), t.string.end());
                sum.coefficients.push_back(t.coefficient);
                // A sine of 0 gives partners with coefficient 0, stored but counted as dead.
                if (t.coefficient == 0.0) sum.dead += 1;
            }
        }
        const std::uint64_t index_shares = spd_share_count(appended, workers);
        // Claiming without comparison is valid here, because the new strings were missing from the
        // index and differ from each other.
        return pool_run_shares(workers, pool, appended, index_shares, [&](std::uint64_t start, std::uint64_t end) {
            for (std::uint64_t i = start; i < end; ++i) claim_slot(sum, stored + i);
        });
    }
};

std::string qubit_out_of_range(std::uint32_t q, std::uint32_t n) {
    return "qubit " + std::to_string(q) + " of a " + std::to_string(n) + "-qubit register";
}

std::string qubit_twice(std::uint32_t q) { return "qubit " + std::to_string(q) + " named twice"; }

Status check_factors(std::span<const std::pair<std::uint32_t, std::uint8_t>> factors, std::uint32_t n) {
    for (std::size_t i = 0; i < factors.size(); ++i) {
        const std::uint32_t q = factors[i].first;
        if (q >= n) return fail(qubit_out_of_range(q, n));
        for (std::size_t j = 0; j < i; ++j) {
            if (factors[j].first == q) return fail(qubit_twice(q));
        }
    }
    return {};
}

// Kinds up to 7 use qubit a, 8 to 10 use a and b, and higher ones a generator. The first problem
// found is reported, steps before observables. An observable may have no factors, which makes it
// the identity; a generator may not.
Status check_program(const SpdProgram& program, std::span<const SpdObservable> observables) {
    const std::uint32_t n = program.qubits;
    if (n < 1 || n > spd_max_qubits) return fail(std::to_string(n) + " qubits; at most 1024");
    for (const SpdStep& step : program.steps) {
        if (step.kind <= 7) {
            if (step.a >= n) return fail(qubit_out_of_range(step.a, n));
        } else if (step.kind <= 10) {
            if (step.a >= n) return fail(qubit_out_of_range(step.a, n));
            if (step.b >= n) return fail(qubit_out_of_range(step.b, n));
            if (step.a == step.b) return fail(qubit_twice(step.a));
        } else {
            if (step.generator.empty()) return fail("a rotation about the identity");
            if (auto bad = check_factors(step.generator, n); !bad) return bad;
            if (step.kind == 11 && !(std::isfinite(step.angle) && std::fabs(step.angle) <= 1048576.0)) {
                return fail("angle " + double_plain_text(step.angle) + " is not finite or exceeds 1048576");
            }
            if (step.kind == 12 && (step.quarter_turns < 1 || step.quarter_turns > 3)) {
                return fail("quarter turns " + std::to_string(step.quarter_turns) + "; expected 1, 2 or 3");
            }
        }
    }
    for (const SpdObservable& o : observables) {
        if (auto bad = check_factors(o.terms, n); !bad) return bad;
    }
    return {};
}

// The kernel of one call, after the checks.
Result<SpdOutcome> propagate_checked(std::size_t workers, Pool* pool, const SpdProgram& program,
                                     std::span<const SpdObservable> observables, const SpdTruncation& truncation,
                                     std::uint64_t max_terms, std::uint64_t allowance) {
    const std::uint32_t words = spd_plane_words(program.qubits);
    auto made = pauli_sum_new(std::size_t{16} * words);
    if (!made) return std::move(made).take_error();
    Kernel k{workers, pool, std::move(made).value(), {}};
    for (const SpdObservable& o : observables) spd_insert_term(k.sum, spd_pack(words, o.terms), o.coefficient);
    // With threshold 0 and no weight limit no live term is dropped; the call can only compact a
    // sum in which more than half of the terms are zero.
    auto first = spd_truncate(k.sum, 0.0, std::nullopt, workers, pool);
    if (!first) return std::move(first).take_error();
    SpdOutcome out;
    out.peak_terms = live_terms(k.sum);
    double h = truncation.threshold;
    // Last step first, since the observable moves back through the circuit.
    for (std::size_t i = program.steps.size(); i-- > 0;) {
        const SpdStep& step = program.steps[i];
        const std::uint64_t live_before = live_terms(k.sum);
        // The budget is tested between steps, so the last step run may overshoot it. On stopping,
        // steps i down to 0 are left, i + 1 of them, and `value` is not computed.
        if (out.work >= allowance) {
            out.finished = false;
            out.steps_left = i + 1;
            out.final_terms = live_before;
            out.threshold = h;
            return out;
        }
        if (step.kind <= 10) {
            // Clifford steps keep the number of terms, so a run of them can wait for one shared
            // pass.
            k.batch.push_back({step.kind, 0, step.a, step.b, {}});
        } else if (step.kind == 12) {
            k.batch.push_back({0, step.quarter_turns, 0, 0, spd_pack(words, step.generator)});
        } else {
            // The queued gates come later in the circuit than this rotation, so they must act on
            // the sum first.
            if (auto done = k.apply_batch(); !done) return std::move(done).take_error();
            const auto [s, c] = gate_angle_sincos(step.angle);
            if (auto done = k.rotate({spd_pack(words, step.generator), s, c}); !done) return std::move(done).take_error();
            auto dropped = spd_truncate(k.sum, h, truncation.max_weight, workers, pool);
            if (!dropped) return std::move(dropped).take_error();
            // A Pauli string's expectation lies between -1 and 1, so a dropped coefficient shifts
            // the result by at most its size, and these sizes add up to an error bound.
            out.bound += *dropped;
            while (live_terms(k.sum) > max_terms) {
                // A sum the threshold cannot shrink holds coefficients that are not finite.
                if (!std::isfinite(h)) {
                    return fail("the Pauli sum's coefficients are not finite numbers; give the observable a smaller coeff");
                }
                // From 0 the threshold starts at the smallest normal double and doubles until the
                // sum fits; the raised value stays for the remaining steps. After 2046 doublings
                // it is infinite and drops all finite coefficients.
                h = h > 0.0 ? 2.0 * h : 2.2250738585072014e-308;
                auto more = spd_truncate(k.sum, h, truncation.max_weight, workers, pool);
                if (!more) return std::move(more).take_error();
                out.bound += *more;
            }
        }
        // A step costs the live terms it started with, queued Cliffords included.
        out.work += live_before;
        out.peak_terms = std::max(out.peak_terms, live_terms(k.sum));
    }
    // Cliffords before the circuit's first rotation are still queued at this point.
    if (auto done = k.apply_batch(); !done) return std::move(done).take_error();
    double value = 0.0;
    for (std::uint64_t p = 0; p < k.sum.term_count(); ++p) {
        const double a = k.sum.coefficients[p];
        if (a == 0.0) continue;
        const String s = term_of(k.sum, p);
        // A string whose first `words` words are zero flips no qubit and has expectation 1 on the
        // all-zero register, so it adds its coefficient; the others have expectation 0.
        bool diagonal = true;
        for (std::uint32_t i = 0; i < words; ++i) diagonal = diagonal && s[i] == 0;
        if (diagonal) value += a;
    }
    out.value = value;
    out.final_terms = live_terms(k.sum);
    out.threshold = h;
    return out;
}

}  // namespace

// Rounds the word count up to a power of two: 64 qubits take 1 word, 65 take 2, and 130 need 3 but
// get 4.
std::uint32_t spd_plane_words(std::uint32_t n) {
    const std::uint32_t needed = (n + 63) / 64;
    std::uint32_t w = 1;
    while (w < needed) w *= 2;
    return w;
}

// Above the cutoff a share has at least 8192 items, with at most 4 shares per worker: 32768 items
// and 8 workers give min(4, 32) = 4.
std::uint64_t spd_share_count(std::uint64_t items, std::uint64_t workers) {
    if (workers == 0) throw std::logic_error("a share count for no workers");
    if (items < 32768 || workers == 1) return 1;
    return std::min<std::uint64_t>(items >> 13, 4 * workers);
}

// Adds to the term with this string or appends a new one. The index must not be stale, or an equal
// string could be missed and stored twice. `string` must not point into sum.strings, as the append
// can move that storage.
void spd_insert_term(PauliSum& sum, String string, double coefficient) {
    // Keeps the table at most half full with the new term counted: 16 slots take an 8th term (2 *
    // 7 + 2 = 16), and a 9th forces a rebuild to 32.
    if (sum.slots.size() < 2 * sum.term_count() + 2) {
        // Serially: no pool is needed for one insertion's rebuild.
        (void)spd_rebuild_index(sum, 0, 1, nullptr);
    }
    bool found = false;
    const std::uint64_t slot = probe(sum, string, found);
    if (found) {
        // The match may be a dead term, which this can revive; `dead` then falls by one.
        const std::int64_t change = add_into(sum.coefficients[sum.slots[slot]], coefficient);
        sum.dead = static_cast<std::uint64_t>(static_cast<std::int64_t>(sum.dead) - change);
        return;
    }
    sum.slots[slot] = static_cast<std::uint32_t>(sum.term_count());
    sum.strings.insert(sum.strings.end(), string.begin(), string.end());
    sum.coefficients.push_back(coefficient);
    if (coefficient == 0.0) sum.dead += 1;
}

// Picks the smallest power of two for twice the terms plus 2: 100 stored terms ask for 202 and get
// 256. A table between that size and 8 times it is cleared in place, others are reassigned. Dead
// terms still stored are entered too, so a later partner can find and revive them.
Status spd_rebuild_index(PauliSum& sum, std::uint64_t extra, std::size_t workers, Pool* pool) {
    const std::uint64_t stored = sum.term_count();
    std::uint64_t c = 16;
    while (c < 2 * (stored + extra) + 2) c *= 2;
    const std::uint64_t shares = spd_share_count(stored, workers);
    if (sum.slots.size() < c || sum.slots.size() > 8 * c) {
        sum.slots.assign(c, empty_slot);
    } else {
        if (auto done = pool_run_shares(workers, pool, sum.slots.size(), shares, [&](std::uint64_t start, std::uint64_t end) {
                std::fill(sum.slots.begin() + static_cast<std::ptrdiff_t>(start),
                          sum.slots.begin() + static_cast<std::ptrdiff_t>(end), empty_slot);
            });
            !done) {
            return done;
        }
    }
    // Starts once the whole table is cleared, because a late fill would wipe claimed slots.
    if (auto done = pool_run_shares(workers, pool, stored, shares, [&](std::uint64_t start, std::uint64_t end) {
            for (std::uint64_t p = start; p < end; ++p) claim_slot(sum, p);
        });
        !done) {
        return done;
    }
    sum.stale = false;
    return {};
}

// Zeroes terms below the threshold or above the weight limit and answers the sum of their absolute
// values. Zeroing leaves the strings where they are, so positions hold until the compaction at the
// end.
Result<double> spd_truncate(PauliSum& sum, double threshold, std::optional<std::uint32_t> max_weight,
                            std::size_t workers, Pool* pool) {
    const std::uint64_t stored = sum.coefficients.size();
    const std::uint64_t shares = spd_share_count(stored, workers);
    // Rounded up so the chunks cover all terms; the minimum of 1 avoids a zero length for an empty
    // sum.
    const std::uint64_t length = std::max<std::uint64_t>(1, (stored + shares - 1) / shares);
    const double* base = sum.coefficients.data();
    auto lists = pool_map_chunks(workers, pool, std::span<double>(sum.coefficients), length, [&](std::span<double> chunk) {
        std::vector<double> dropped;
        const std::uint64_t first = static_cast<std::uint64_t>(chunk.data() - base);
        for (std::uint64_t i = 0; i < chunk.size(); ++i) {
            const double a = chunk[i];
            if (a == 0.0) continue;
            // Strict, so a coefficient equal to the threshold stays, and so does NaN.
            const bool small = threshold > std::fabs(a);
            const bool heavy = !small && max_weight && spd_string_weight(term_of(sum, first + i)) > *max_weight;
            if (small || heavy) {
                dropped.push_back(std::fabs(a));
                chunk[i] = 0.0;
            }
        }
        return dropped;
    });
    if (!lists) return std::move(lists).take_error();
    double total = 0.0;
    for (const auto& list : *lists) {
        for (double d : list) {
            total += d;
            // Counted here, after the parallel pass, so threads do not contend for `dead`.
            sum.dead += 1;
        }
    }
    // Of 10 stored terms, 6 dead ones trigger the compaction and 5 do not.
    if (2 * sum.dead > stored) spd_drop_zero_terms(sum);
    return total;
}

Result<SpdOutcome> spd_propagate(std::size_t workers, const SpdProgram& program,
                                 std::span<const SpdObservable> observables, const SpdTruncation& truncation,
                                 std::uint64_t max_terms, std::uint64_t allowance) {
    if (auto bad = check_program(program, observables); !bad) return std::move(bad).take_error();
    if (workers < 2) return propagate_checked(1, nullptr, program, observables, truncation, max_terms, allowance);
    // A placeholder that the scope's function overwrites. Kernel failures travel in `out`, while
    // `ran` reports on the scope itself.
    Result<SpdOutcome> out = fail("");
    Status ran = pool_scope_fan_out(workers, [&](Pool* pool, std::size_t participants) -> Status {
        out = propagate_checked(participants, pool, program, observables, truncation, max_terms, allowance);
        return {};
    });
    if (!ran) return std::move(ran).take_error();
    return out;
}

}  // namespace vop::spd
