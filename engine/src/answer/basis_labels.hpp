// Basis states as the user reads them: the equivalence engine writes a ket qubit 0 first, while
// the course's distributions and the answer's amplitudes write the highest qubit first. These
// turn every ket of 0s and 1s in a text around, so one text never holds both orders.
#pragma once

#include <string>

namespace vop::answer {

// Each "|…⟩" whose inside is only 0s and 1s, reversed; every other character as it was.
std::string kets_highest_qubit_first(std::string text);

}  // namespace vop::answer
