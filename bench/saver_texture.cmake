# The saver's texture update needs the saver's library; built with it.
if(TARGET velvsaver)
  target_link_libraries(${VELV_BENCH_TARGET} PRIVATE velvsaver)
else()
  set_target_properties(${VELV_BENCH_TARGET} PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
