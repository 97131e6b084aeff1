// Part of the state-vector header while it is split.
#pragma once

#include "sim/statevector/state.hpp"
