# Writes the source file that tells the programs which commit they were
# built from (velv::BuildId): the abbreviated commit of the checkout, "+" when it has changes
# not committed, "unknown" outside a git checkout. The file is rewritten only
# when its text changes, so an unchanged checkout compiles nothing again.
execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --short=10 HEAD
                OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE failed ERROR_QUIET)
if(failed OR commit STREQUAL "")
  set(commit "unknown")
else()
  execute_process(COMMAND git -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
                  OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT changes STREQUAL "")
    string(APPEND commit "+")
  endif()
endif()
set(text "// Written by the build (build_commit.cmake).\n#include \"core/build_info.h\"\n\nconst char* velv::BuildCommitText() { return \"${commit}\"; }\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
