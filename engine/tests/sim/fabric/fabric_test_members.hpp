// Members for the fabric's tests: devices that run launches as the processor does (or fail on
// purpose), and a member source that hands out a test's lists and host.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "sim/fabric/member.hpp"
#include "sim/fabric/sv64.hpp"

namespace fabric_test {

// Stands in for an accelerator by running launches through the processor's own code, so its
// results match the CPU's by construction. It also records how often and from which threads it was
// called.
class TestDevice final : public vop::MemberDevice {
public:
    // With a non-empty failure text both run methods return that error. An empty text means a
    // working device.
    explicit TestDevice(std::uint32_t capacity, std::string failure = {})
        : capacity_(capacity), failure_(std::move(failure)) {}

    // The capacity is only reported. The run methods don't enforce it, so respecting it is up to
    // the placement code under test.
    std::uint32_t capacity() const override { return capacity_; }

    vop::Result<vop::AmplitudeParts> run_partition(std::span<const double> re, std::span<const double> im,
                                                   std::span<const vop::Launch> launches) override {
        // Counted before the failure check, so failed runs show up in calls() too.
        note_call();
        if (!failure_.empty()) return vop::fail(failure_);
        // Copies the spans, so the caller's partition is unchanged and can be run again elsewhere.
        vop::AmplitudeParts parts{{re.begin(), re.end()}, {im.begin(), im.end()}};
        vop::cpu_apply_launches(parts.re, parts.im, launches);
        return parts;
    }

    vop::Result<vop::AmplitudeParts> run_state(std::uint32_t n, std::span<const vop::Launch> launches) override {
        note_call();
        if (!failure_.empty()) return vop::fail(failure_);
        vop::AmplitudeParts parts{std::vector<double>(std::size_t{1} << n, 0.0), std::vector<double>(std::size_t{1} << n, 0.0)};
        // Starts from |0...0>: 2^n amplitudes, all zero but a real 1 at index 0.
        parts.re[0] = 1.0;
        vop::cpu_apply_launches(parts.re, parts.im, launches);
        return parts;
    }

    int calls() const { return calls_.load(); }
    std::set<std::thread::id> threads() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_;
    }

private:
    void note_call() {
        ++calls_;
        // Partitions may run on several threads at once. The counter is atomic, but the set needs
        // the lock.
        std::lock_guard<std::mutex> lock(mutex_);
        threads_.insert(std::this_thread::get_id());
    }

    std::uint32_t capacity_;
    std::string failure_;
    std::atomic<int> calls_{0};
    mutable std::mutex mutex_;
    std::set<std::thread::id> threads_;
};

// A certificate as discovery would write it for an accelerator kernel.
inline vop::Certificate member_certificate(std::string_view kernel, const std::string& id, std::uint64_t cases = 64,
                                           std::string implementation = "hip-1") {
    vop::Certificate c;
    c.parity = vop::ParityTier::bit_exact();
    c.kernel = std::string(kernel);
    c.implementation = std::move(implementation);
    c.member = id;
    c.generator = "random-circuits";
    // A wide certificate with zero cases is refused, so the default has to stay above zero.
    c.cases = cases;
    c.corpus.fill(0xab);
    return c;
}

// A member with a certified wide kernel when `wide` holds, else a reason for having none.
inline vop::FabricMember member(const std::string& id, const std::string& key, std::uint32_t capacity,
                                bool wide = false, std::string failure = {}) {
    vop::FabricMember m;
    m.run = member_certificate(vop::kernel_sv_run, id);
    if (wide) {
        m.wide = member_certificate(vop::kernel_sv_run_wide, id);
    } else {
        m.wide = std::string("no wide kernel on this device");
    }
    m.id = id;
    m.key = key;
    // The member shares ownership of its device, so copies of a member add to the same call count.
    m.device = std::make_shared<TestDevice>(capacity, std::move(failure));
    m.member_class = vop::MemberClass::Gpu;
    return m;
}

// The cast is unchecked, so pass only members whose device is a TestDevice, as member() makes
// them.
inline TestDevice& device_of(const vop::FabricMember& m) { return static_cast<TestDevice&>(*m.device); }

class TestSource final : public vop::MemberSource {
public:
    std::string host_text = "cpu-x86_64-000000000000";
    bool looked = false;
    int discoveries = 0;
    vop::SvMemberLists sv;
    vop::PauliMemberLists pauli;

    std::string host() const override { return host_text; }
    bool discovered() const override { return looked; }
    const vop::SvMemberLists& sv_members() override {
        // Counts the first look only. A test that sets looked beforehand skips discovery, and the
        // count stays 0.
        if (!looked) ++discoveries;
        looked = true;
        return sv;
    }
    const vop::PauliMemberLists& pauli_members() override { return pauli; }
};

}  // namespace fabric_test
