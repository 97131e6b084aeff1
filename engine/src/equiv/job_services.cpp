/*
 * Registers the critique's memory estimate and the program repair as the functions that the job
 * check's services call.
 */
#include "equiv/job_services.hpp"

#include "catalog/catalog.hpp"
#include "equiv/critique/smells.hpp"
#include "equiv/repair/request.hpp"

namespace vop::equiv {

void install_job_services() {
    run::install_job_services([](run::JobServices& services) {
        services.critique_for_job = critique_for_job;
        services.repair_program = repair_program;
    });
}

}  // namespace vop::equiv
