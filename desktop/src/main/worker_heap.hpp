// The worker's heap, set up before the job: a worker runs one job and ends, so its heap keeps
// what it frees for the job's next allocations instead of returning it to the system, and asks
// for huge pages for its first part. A job of large answers otherwise spends much of its time
// in the kernel, faulting in a fresh 4 KiB page for every few strings it builds.
#pragma once

namespace vop::desktop {

// Call once at the worker's start, before the job is read; it changes no result.
void prepare_worker_heap();

}  // namespace vop::desktop
