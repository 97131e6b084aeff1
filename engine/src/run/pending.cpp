// Methods whose simulator has not landed answer so when run, and the automatic choice passes
// them over. Every circuit method of this build runs, so the list is empty; a new method that
// plans before its simulator lands names its simulator here.
#include "run/arms.hpp"

namespace vop::run {

std::optional<std::string> missing_simulator(std::string_view) { return std::nullopt; }

}  // namespace vop::run
