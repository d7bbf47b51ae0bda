#pragma once

// The flag a signal handler raises to ask long work to stop, read by the
// threads doing that work (the emulation thread's scripts, assembly, archive
// walks). A lock-free atomic is both safe to write from a signal handler and
// free of a data race between threads, which a volatile sig_atomic_t is not.

#include <atomic>

using InterruptFlag = std::atomic<int>;
static_assert(InterruptFlag::is_always_lock_free, "a signal handler must be able to raise the flag");
