# The speech tests run the allophone pack builder from the source tree.
if(VELV_QUICK_TARGET)
  target_compile_definitions(${VELV_QUICK_TARGET} PRIVATE VELV_SOURCE_ROOT="${PROJECT_SOURCE_DIR}")
endif()
