// The check a job's fabric option meets once its method is chosen, before anything runs: options
// the method or the program cannot honour are refused, a statevector state is placed ahead of the
// run, and a note on the placement joins the plan's reason.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sim/fabric/measured.hpp"
#include "sim/fabric/member.hpp"
#include "qasm/elab/program.hpp"
#include "core/result.hpp"

namespace vop {

// A statevector program the fabric may place: nothing branches on the middle of the run (no
// measurement before the end, no reset after a gate, no jump) and no gate is held whole under
// controls beyond its kind's qubits.
bool fabric_placeable(const qasm::Program& program);

// The most qubits any gate of the program acts on; 1 without gates.
std::uint32_t widest_gate(const qasm::Program& program);

// The program's state-vector operations, made only when asked; the program must outlive it.
SvOpsProducer job_sv_ops(const qasm::Program& program);

// Checks the request's fabric option against the plan's method and the program; on success `why`
// (the plan's reason) may have grown by "; " and a placement note. An `auto` placement asks the
// program for its state-vector operations only when the measurements leave a member to consider.
Status check_fabric_option(const nlohmann::ordered_json& request, const qasm::Program& program,
                           std::string_view method, std::string& why, MemberSource& source = process_members());

}  // namespace vop
