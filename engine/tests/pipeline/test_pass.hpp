// A compile pass for tests: its name, gate sets, bound and run are the test's own, and it can be
// registered as an outside component into a registry of the test's.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pipeline/pass/compile_pass.hpp"
#include "registry/registry.hpp"

namespace vop::testing {

class TestPass final : public CompilePass {
public:
    using Run = std::function<PassOutput(const PassArgs&)>;
    TestPass(std::string name, PassBasis takes, PassBasis gives, std::optional<double> bound, Run run)
        : name_(std::move(name)), takes_(takes), gives_(gives), bound_(bound), run_(std::move(run)) {}
    std::string name() const override { return name_; }
    std::string version() const override { return "1.0"; }
    nlohmann::ordered_json descriptor() const override { return {{"does", "what the test says"}}; }
    PassBasis takes() const override { return takes_; }
    PassBasis gives() const override { return gives_; }
    std::optional<double> fidelity_bound() const override { return bound_; }
    PassOutput run(const PassArgs& args) const override { return run_(args); }

private:
    std::string name_;
    PassBasis takes_;
    PassBasis gives_;
    std::optional<double> bound_;
    Run run_;
};

// A run answering these gates with this check object.
inline TestPass::Run answering(std::vector<qasm::Op> ops,
                               nlohmann::ordered_json check = nlohmann::ordered_json::object()) {
    return [ops = std::move(ops), check = std::move(check)](const PassArgs&) -> PassOutput {
        PassResult out;
        out.ops = ops;
        out.check = check;
        return out;
    };
}

// A run handing its input back.
inline PassOutput echo(const PassArgs& args) {
    PassResult out;
    out.ops.assign(args.ops.begin(), args.ops.end());
    return out;
}

// The built-in registry with the pass registered after them (kept alive by the registry).
inline registry::Registry registry_with(std::shared_ptr<const TestPass> pass) {
    registry::Registry r = registry::build_registry();
    registry::ComponentObject object;
    object.kind = registry::ComponentKind::Pass;
    object.pass = pass.get();
    const Status status = registry::register_component(r, object, registry::ComponentOrigin::Registered, pass);
    if (!status) throw std::logic_error(status.error());
    return r;
}

}  // namespace vop::testing
