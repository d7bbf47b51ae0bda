# The console program's tests drive its library directly and run the program
# itself as a child process.
if(VELV_QUICK_TARGET)
  target_link_libraries(${VELV_QUICK_TARGET} PRIVATE velvconlib)
  target_compile_definitions(${VELV_QUICK_TARGET} PRIVATE VELVCON_PATH="$<TARGET_FILE:velvcon>"
                             VELV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(${VELV_QUICK_TARGET} velvcon)
endif()
# The long program runs the console built over its own core (cli/CMakeLists.txt).
if(VELV_LONG_TARGET)
  target_link_libraries(${VELV_LONG_TARGET} PRIVATE velvconlib_unforced)
  target_compile_definitions(${VELV_LONG_TARGET} PRIVATE VELVCON_PATH="$<TARGET_FILE:velvcon_unforced>")
  add_dependencies(${VELV_LONG_TARGET} velvcon_unforced)
endif()
