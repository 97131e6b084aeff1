// The cloud transports' figures for `provider_probe bench`: signing beside hashing, the task
// result reader beside the strict JSON reader, and sample counting beside strtoull.
#pragma once

#include "lib/provider_error.hpp"

vop::qpu::Json cloud_bench_figures();
