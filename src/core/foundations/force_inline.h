#pragma once

// VELV_FORCE_INLINE marks the hot paths that an optimised build inlines into
// the Z80 engine's instruction bodies (memory and port hooks, contention,
// the engine's own helpers). Unoptimised and sanitised trees build them as
// ordinary functions: forced inline at -O0, the engine's threaded run loop
// (every instruction of every opcode set in one function) would take several
// gigabytes of compiler memory and many minutes per processor class, for no
// gain in what those trees test. VELV_NO_FORCED_INLINE turns it off in an
// optimised tree too (the ThreadSanitizer one).
#if defined(__GNUC__) && defined(__OPTIMIZE__) && !defined(VELV_NO_FORCED_INLINE)
#define VELV_FORCE_INLINE __attribute__((always_inline))
#else
#define VELV_FORCE_INLINE
#endif
