/*
 * Turns a provider's device description into a key that can be recomputed. The description is laid
 * out as bytes, hashed with BLAKE3, and the first six digest bytes follow the device's slug as
 * hex. The byte layout is therefore a fixed format: a change to its order or tags gives the same
 * device another key.
 */
#include "jobs/member.hpp"

#include <algorithm>

#include "receipt/digest.hpp"
#include "targets/native_basis.hpp"

namespace vop::qpu {

namespace {

// High byte first on every host, so the key does not depend on the machine: 258 is written as 01
// 02.
void put_u16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v & 0xff);
}

}  // namespace

std::string member_identity_bytes(const DeviceDescription& d) {
    std::string out = "vop:quantum-qpu-member";
    out += '\x01';
    out += d.device;
    // Added as a char: the string literal "\0" would append nothing.
    out += '\0';
    out += targets::native_basis_name(d.basis);
    const auto& lists = d.map.adjacency;
    put_u16(out, static_cast<std::uint16_t>(lists.size() % 65536));
    // Each pair once, in the order of (a, b) with a < b: the lists are ascending, so walking them
    // gives that order in work that grows with the pairs, not with the square of the places.
    for (std::size_t a = 0; a < lists.size(); ++a)
        for (std::uint16_t b : lists[a])
            if (b > a) {
                put_u16(out, static_cast<std::uint16_t>(a));
                put_u16(out, b);
            }
    for (const auto& r : d.map.resonators) {
        out += "resonator";
        put_u16(out, r.id);
        // Movers come from the lookup by id, with the entry's own list used when the lookup finds
        // none.
        const auto* found = d.map.resonator(r.id);
        for (auto q : (found ? found->movers : r.movers)) put_u16(out, q);
    }
    out += d.provenance.text();
    return out;
}

std::string device_slug(const std::string& name) {
    std::string slug;
    for (std::size_t i = 0; i < name.size();) {
        // Unsigned, so that bytes from 0x80 up do not compare as negative where char is signed.
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x80) {
            if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) slug += static_cast<char>(c);
            else if (c >= 'A' && c <= 'Z') slug += static_cast<char>(c - 'A' + 'a');
            else slug += '-';
            ++i;
            continue;
        }
        // One "-" for the whole character: skip its continuation bytes.
        slug += '-';
        ++i;
        while (i < name.size() && (static_cast<unsigned char>(name[i]) & 0xc0) == 0x80) ++i;
    }
    return slug;
}

std::string member_key(const DeviceDescription& d) {
    const Digest32 digest = blake3(member_identity_bytes(d));
    static const char* hex = "0123456789abcdef";
    std::string digits;
    for (int i = 0; i < 6; ++i) {
        digits += hex[digest[i] >> 4];
        digits += hex[digest[i] & 15];
    }
    return "remote/qpu-" + device_slug(d.device) + "-" + digits;
}

ProviderOr<ProviderMember> describe_provider_member(ProviderClient& client) {
    auto described = client.describe();
    if (!described) return std::move(described).take_error();
    ProviderMember member;
    // The key is taken first, because the next line moves the description away.
    member.key = member_key(described.value());
    member.description = std::move(described).value();
    return member;
}

}  // namespace vop::qpu
