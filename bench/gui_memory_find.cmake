# The memory search lives in the windowed program's library.
if(TARGET velvgui)
  target_link_libraries(${VELV_BENCH_TARGET} PRIVATE velvgui)
else()
  set_target_properties(${VELV_BENCH_TARGET} PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
