#include "equiv/job_services.hpp"

#include "catalog/catalog.hpp"
#include "equiv/critique/smells.hpp"

namespace vop::equiv {

void install_job_services() {
    run::install_job_services([](run::JobServices& services) { services.critique_for_job = critique_for_job; });
}

}  // namespace vop::equiv
