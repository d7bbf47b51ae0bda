# The folder playback benchmark runs the console program as a child process.
if(TARGET velvcon)
  target_compile_definitions(${VELV_BENCH_TARGET} PRIVATE VELVCON_PATH="$<TARGET_FILE:velvcon>")
  add_dependencies(${VELV_BENCH_TARGET} velvcon)
endif()
