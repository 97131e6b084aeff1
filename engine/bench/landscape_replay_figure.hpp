// The speed figure of verify's landscape replay: the check of a replay of 100,000 lines on a
// 64-variable program padded with 4 MiB of comments, beside BLAKE3 over the program once plus
// 100,000 sparse energies. Shared by the landscape and stored-checks drivers.
#pragma once

namespace vop_bench {

// Prints the figure beside its limit (1.2x); gives the ratio.
double print_landscape_replay_figure();

}  // namespace vop_bench
