/*
 * Stores the options reader and the driver in run::JobServices, from a callback handed to the run
 * namespace's own installer.
 */
#include "mitigate/job_services.hpp"

#include "catalog/catalog.hpp"
#include "mitigate/driver.hpp"
#include "mitigate/options.hpp"

namespace vop::mitigate {

void install_job_services() {
    run::install_job_services([](run::JobServices& services) {
        services.read_mitigate_options = read_mitigate_options;
        services.run_mitigation = run_mitigation;
    });
}

}  // namespace vop::mitigate
