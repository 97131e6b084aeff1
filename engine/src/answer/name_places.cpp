// The table of statement names to places: linear probing over a power-of-two table of slots.
#include "answer/syntax.hpp"

#include <algorithm>
#include <bit>

namespace vop::answer {

std::uint64_t NamePlaces::hash_of(std::string_view name) {
    // FNV-1a, then mixed, so both the low bits (the slot) and the high half (kept) are even.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    hash ^= hash >> 29;
    hash *= 0xbf58476d1ce4e5b9ULL;
    return hash ^ (hash >> 32);
}

NamePlaces::Found NamePlaces::locate(std::string_view name, std::uint64_t hash) const {
    if (slots_.empty()) return {0, entries_.size()};
    const std::size_t mask = slots_.size() - 1;
    const auto high = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Slot held = slots_[slot];
        if (held.entry == 0) return {slot, entries_.size()};
        if (held.hash == high && entries_[held.entry - 1].first == name) return {slot, held.entry - 1};
    }
}

void NamePlaces::rehash(std::size_t slots) {
    slots_.assign(slots, Slot{});
    const std::size_t mask = slots - 1;
    for (std::size_t entry = 0; entry < entries_.size(); ++entry) {
        const std::uint64_t hash = hash_of(entries_[entry].first);
        std::size_t slot = hash & mask;
        while (slots_[slot].entry != 0) slot = (slot + 1) & mask;
        slots_[slot] = Slot{static_cast<std::uint32_t>(entry + 1), static_cast<std::uint32_t>(hash >> 32)};
    }
}

void NamePlaces::reserve(std::size_t names) {
    entries_.reserve(names);
    const std::size_t slots = std::bit_ceil(std::max<std::size_t>(names * 2, 16));
    if (slots > slots_.size()) rehash(slots);
}

void NamePlaces::clear() {
    entries_.clear();
    std::fill(slots_.begin(), slots_.end(), Slot{});
}

std::pair<NamePlaces::Entry*, bool> NamePlaces::try_emplace(std::string_view name, std::size_t place) {
    const std::uint64_t hash = hash_of(name);
    Found found = locate(name, hash);
    if (found.entry != entries_.size()) return {&entries_[found.entry], false};
    if ((entries_.size() + 1) * 2 > slots_.size()) {
        rehash(std::bit_ceil(std::max<std::size_t>((entries_.size() + 1) * 4, 16)));
        found = locate(name, hash);
    }
    slots_[found.slot] = Slot{static_cast<std::uint32_t>(entries_.size() + 1), static_cast<std::uint32_t>(hash >> 32)};
    entries_.push_back(Entry{std::string(name), place});
    return {&entries_.back(), true};
}

// The last entry made was the last to take a slot, so no other name's probe passes over its
// slot: emptying it leaves every other name found.
void NamePlaces::pop_last() {
    if (entries_.empty()) return;
    const Found found = locate(entries_.back().first, hash_of(entries_.back().first));
    slots_[found.slot] = Slot{};
    entries_.pop_back();
}

}  // namespace vop::answer
