// Where a provider job stands, from its ledger record alone (the provider is not asked): the
// sealed document of a done job, a running reply, or a failure reply whose text explains a job
// whose fate is open.
#pragma once

#include "jobs/ledger.hpp"

namespace vop::qpu {

// Never fails and never changes the record.
LedgerJson job_record_status(const LedgerJson& record);

}  // namespace vop::qpu
