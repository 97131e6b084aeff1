// Golden digests of seeded answers: what a faster routine must give bit for bit. The digests were
// taken from the engine before any of the routines they guard was made faster; a digest that
// moves means an answer changed, never a figure to update. Also the seeded programs they run.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/splitmix.hpp"
#include "json/json_write.hpp"
#include "receipt/digest.hpp"

namespace vop_test {

// The answers that both the engine's job dispatch and the worker process are held to.
inline constexpr const char* golden_ghz_10000 = "2c391be497d92d48caa251704196762327e45bfe784e3c05f7bfe54e8cc41a68";
inline constexpr const char* golden_million_lines = "a662dcbc87cc3ac7fcd294fa1d01c950e85fb368450ba8f0f9deeae411b6152e";

inline std::string digest_hex(const vop::Digest32& d) {
    static const char* const digits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : d) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Bytes fed in order; numbers little-endian, doubles by their bit patterns.
class GoldenDigest {
public:
    void u64(std::uint64_t v) {
        std::uint8_t bytes[8];
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(v >> (8 * i));
        h_.update(std::span<const std::uint8_t>(bytes, 8));
    }
    void f64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u64(bits);
    }
    void words(std::span<const std::uint64_t> ws) {
        u64(ws.size());
        for (std::uint64_t w : ws) u64(w);
    }
    void ids(std::span<const std::uint32_t> ids) {
        u64(ids.size());
        for (std::uint32_t id : ids) u64(id);
    }
    void text(std::string_view t) {
        u64(t.size());
        h_.update(t);
    }
    std::string hex() const { return digest_hex(h_.finish()); }

private:
    vop::Blake3 h_;
};

// The digest of a JSON answer's compact text: every number, double bits included, as written.
inline std::string json_digest(const nlohmann::ordered_json& answer) {
    return digest_hex(vop::blake3(std::string_view(vop::compact_json_text(answer))));
}

inline std::string qasm_head(std::uint32_t n) {
    return "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(n) + "] q;\nbit[" + std::to_string(n) +
           "] c;\n";
}

// h on qubit 0, then cx down the chain, every qubit measured.
inline std::string ghz_program(std::uint32_t n) {
    std::string text = qasm_head(n) + "h q[0];\n";
    for (std::uint32_t q = 1; q < n; ++q) text += "cx q[" + std::to_string(q - 1) + "], q[" + std::to_string(q) + "];\n";
    return text + "c = measure q;\n";
}

// Random h, s, sdg, x, z, cx, cz gates from a SplitMix64 stream, every qubit measured.
inline std::string random_clifford_program(std::uint32_t n, std::uint32_t gates, std::uint64_t seed) {
    static const char* const one[] = {"h", "s", "sdg", "x", "z"};
    static const char* const two[] = {"cx", "cz"};
    std::string text = qasm_head(n);
    std::uint64_t s = seed;
    for (std::uint32_t g = 0; g < gates; ++g) {
        const std::uint64_t pick = vop::splitmix64_next(s) % 7;
        const auto a = static_cast<std::uint32_t>(vop::splitmix64_next(s) % n);
        if (pick < 5) {
            text += std::string(one[pick]) + " q[" + std::to_string(a) + "];\n";
        } else {
            const auto b = (a + 1 + static_cast<std::uint32_t>(vop::splitmix64_next(s) % (n - 1))) % n;
            text += std::string(two[pick - 5]) + " q[" + std::to_string(a) + "], q[" + std::to_string(b) + "];\n";
        }
    }
    return text + "c = measure q;\n";
}

// Layers of one random rx, ry or rz on every qubit, then cz or cx on a random matching.
inline std::string rotation_program(std::uint32_t n, std::uint32_t layers, std::uint64_t seed) {
    static const char* const turn[] = {"rx", "ry", "rz"};
    std::string text = qasm_head(n);
    std::uint64_t s = seed;
    for (std::uint32_t l = 0; l < layers; ++l) {
        for (std::uint32_t q = 0; q < n; ++q) {
            const double angle = static_cast<double>(vop::splitmix64_next(s) >> 11) * 0x1p-53 * 6.283185307179586;
            nlohmann::ordered_json a = angle;  // shortest digits that read back to the same double
            text += std::string(turn[vop::splitmix64_next(s) % 3]) + "(" + a.dump() + ") q[" + std::to_string(q) + "];\n";
        }
        std::vector<std::uint32_t> order(n);
        for (std::uint32_t q = 0; q < n; ++q) order[q] = q;
        for (std::uint32_t i = n; i > 1; --i) std::swap(order[i - 1], order[vop::splitmix64_next(s) % i]);
        for (std::uint32_t i = 0; i + 1 < n; i += 2) {
            text += std::string(vop::splitmix64_next(s) % 2 == 0 ? "cz" : "cx") + " q[" + std::to_string(order[i]) +
                    "], q[" + std::to_string(order[i + 1]) + "];\n";
        }
    }
    return text + "c = measure q;\n";
}

// A program of `lines` lines on 100 qubits: h, s, cz and cx from a fixed xorshift stream after the
// four lines of its head, one measurement of every qubit last.
inline std::string million_line_program(std::size_t lines) {
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[100] q;\nbit[100] c;\n";
    text.reserve(lines * 18);
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (std::size_t i = 4; i + 1 < lines; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const unsigned a = static_cast<unsigned>(state % 100);
        const unsigned b = static_cast<unsigned>((a + 1 + (state >> 8) % 99) % 100);
        const std::string qa = "q[" + std::to_string(a) + "]";
        switch ((state >> 16) % 5) {
            case 0: text += "h " + qa + ";\n"; break;
            case 1: text += "s " + qa + ";\n"; break;
            case 2: text += "cz " + qa + ", q[" + std::to_string(b) + "];\n"; break;
            default: text += "cx " + qa + ", q[" + std::to_string(b) + "];\n"; break;
        }
    }
    return text + "c = measure q;\n";
}

// A seeded stabilizer job, noiseless or under depolarizing noise of 0.001 on every gate.
inline nlohmann::ordered_json stabilizer_request(const std::string& text, std::uint64_t shots, bool noisy) {
    nlohmann::ordered_json request = {{"qasm", text}, {"shots", shots}, {"seed", 11}, {"method", "stabilizer"}};
    if (noisy) request["noise"] = {{"depolarizing_1q", 0.001}, {"depolarizing_2q", 0.001}};
    return request;
}

// The million-line program (or one of `lines` lines), one shot on the stabilizer method.
inline nlohmann::ordered_json million_line_request(std::size_t lines = 1000000) {
    return {{"qasm", million_line_program(lines)}, {"shots", 1}, {"seed", 7}, {"method", "stabilizer"}};
}

}  // namespace vop_test
