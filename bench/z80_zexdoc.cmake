# The exerciser benchmark measures the processor against libz80ex (Debian's
# libz80ex-dev) on the same work.
find_path(Z80EX_INCLUDE_DIR z80ex/z80ex.h REQUIRED)
find_library(Z80EX_LIBRARY z80ex REQUIRED)
target_include_directories(${VELV_BENCH_TARGET} PRIVATE "${Z80EX_INCLUDE_DIR}")
target_link_libraries(${VELV_BENCH_TARGET} PRIVATE "${Z80EX_LIBRARY}")
