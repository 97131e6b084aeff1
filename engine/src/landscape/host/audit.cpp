/*
 * Supplies the host's audit with unpredictable draws, appends its records to a member's log, and
 * demotes a member whose results differ from the reference's. Draws mix a random per-process key
 * with a shared call counter, so repeating a call with the same arguments hashes different input.
 */
#include "landscape/host/audit.hpp"

#include <sodium.h>

#include <atomic>
#include <mutex>

#include "receipt/digest.hpp"

namespace vop::landscape {

namespace audit_detail {

std::atomic<std::uint64_t> draw_counter{0};

const Digest32& audit_key() {
    static const Digest32 key = [] {
        Digest32 bytes{};
        randombytes_buf(bytes.data(), bytes.size());
        return bytes;
    }();
    return key;
}

// Writes a fixed byte order, so the hashed bytes do not depend on the machine's endianness.
void put_le64(Blake3& h, std::uint64_t value) {
    std::uint8_t le[8];
    for (int i = 0; i < 8; ++i) le[i] = static_cast<std::uint8_t>(value >> (8 * i));
    h.update(std::span<const std::uint8_t>(le, 8));
}

}  // namespace audit_detail

std::uint64_t audit_draw(const LandscapeJob& job, std::uint64_t seed, AuditKind kind) {
    using namespace audit_detail;
    const std::uint64_t count = draw_counter.fetch_add(1);
    Blake3 h(audit_key());
    // The source needs no length prefix, because exactly 24 bytes of fixed-width fields follow it.
    h.update(std::string_view(job.program.source));
    put_le64(h, seed);
    put_le64(h, static_cast<std::uint64_t>(kind));
    put_le64(h, count);
    const Digest32 digest = h.finish();
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | digest[static_cast<std::size_t>(i)];
    return value;
}

void append_audit(MemberHandle& handle, nlohmann::ordered_json record) {
    auto log = handle.audit_log.borrow();
    log->push_back(std::move(record));
}

std::string demote_member(MemberHandle& handle, const std::string& kernel, const std::string& reason) {
    std::string demotion;
    {
        auto cell = handle.demotion.borrow();
        // The first demotion stands: later calls ignore their own kernel and reason and report the
        // stored text. Test and assignment share one borrow.
        if (!*cell) {
            std::string text = "its " + kernel + " kernel, graded bit-exact, " + reason;
            const std::string identity = handle.member->key() + " " + handle.member->notes();
            if (handle.store) {
                // A failed write to the store does not stop the demotion; it still holds in this
                // process, and the failure is added to its text.
                if (auto failed = handle.store->record_demotion(identity, text, handle.capacity))
                    text += " (the host could not keep this demotion past this process: " + *failed + ")";
            }
            *cell = text;
        }
        demotion = cell->value_or("");
    }
    return "The host's audit found that the member " + handle.member->key() +
           " gave other bits than the reference's, and demoted it to uncertified: " + demotion + ".";
}

}  // namespace vop::landscape
