// How a caller asks long work to stop: a test the work runs between its steps (between
// evaluations, sizes, rows or sweeps). Empty: nobody can stop it.
#pragma once

#include <functional>
#include <string>

namespace vop {

using StopAsked = std::function<bool()>;

inline bool stop_now(const StopAsked& stop_asked) { return stop_asked && stop_asked(); }

// The message of work that stopped because it was asked to.
inline const std::string stopped_message = "cancelled";

}  // namespace vop
