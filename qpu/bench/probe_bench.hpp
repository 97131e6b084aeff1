// `provider_probe bench`: the channels and the redaction timed beside their plain baselines,
// against local fakes; prints one JSON line of seconds and ratios.
#pragma once

int run_probe_bench();
