// Choosing the lane kernels once from the processor's report of its vector units.
#include <atomic>

#include "sim/statevector/lane_table.hpp"

namespace vop {

thread_local SvDrip sv_drip;

namespace {

const SvLaneKernels* table_of(SvIsa isa) {
    switch (isa) {
        case SvIsa::scalar: return sv_lanes_scalar();
        case SvIsa::sse2: return sv_lanes_sse2();
        case SvIsa::avx2: return sv_lanes_avx2();
        case SvIsa::avx512: return sv_lanes_avx512();
    }
    return nullptr;
}

bool processor_has(SvIsa isa) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();  // in case this runs before the library's own constructors
    switch (isa) {
        case SvIsa::scalar: return true;
        case SvIsa::sse2: return __builtin_cpu_supports("sse2");
        case SvIsa::avx2: return __builtin_cpu_supports("avx2");
        case SvIsa::avx512: return __builtin_cpu_supports("avx512f");
    }
    return false;
#else
    return isa == SvIsa::scalar;
#endif
}

const SvLaneKernels* best_table() {
    static const SvLaneKernels* const best = table_of(sv_best_isa());
    return best;
}

std::atomic<const SvLaneKernels*> forced{nullptr};

}  // namespace

const char* sv_isa_name(SvIsa isa) {
    switch (isa) {
        case SvIsa::scalar: return "scalar";
        case SvIsa::sse2: return "sse2";
        case SvIsa::avx2: return "avx2";
        case SvIsa::avx512: return "avx512";
    }
    return "unknown";
}

// The processor first: a set's table getter is built for that set and runs only where it exists.
bool sv_isa_available(SvIsa isa) { return processor_has(isa) && table_of(isa) != nullptr; }

SvIsa sv_best_isa() {
    for (SvIsa isa : {SvIsa::avx512, SvIsa::avx2, SvIsa::sse2}) {
        if (sv_isa_available(isa)) return isa;
    }
    return SvIsa::scalar;
}

const SvLaneKernels& sv_lanes() {
    const SvLaneKernels* t = forced.load(std::memory_order_relaxed);
    return t != nullptr ? *t : *best_table();
}

bool sv_force_isa(SvIsa isa) {
    if (!sv_isa_available(isa)) return false;
    forced.store(table_of(isa), std::memory_order_relaxed);
    return true;
}

}  // namespace vop
