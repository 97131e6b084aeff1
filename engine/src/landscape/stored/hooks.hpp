// Puts the stored landscape checks behind the `verify` hooks of the job folder, which sits
// below the landscape engine. Called once at start-up (and by tests that verify documents).
#pragma once

namespace vop::landscape {

void install_landscape_checks();

}  // namespace vop::landscape
