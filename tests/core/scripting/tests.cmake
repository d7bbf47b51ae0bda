# The Lua case tables the scripting tests run live beside them.
if(VELV_QUICK_TARGET)
  target_compile_definitions(${VELV_QUICK_TARGET} PRIVATE
    VELV_SCRIPT_CASES="${dir}/cases")
endif()
