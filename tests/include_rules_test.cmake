# The layer check's own test: plants one break of each rule in a scratch tree, runs the check on
# it and expects it to fail naming every planted file, and to leave the clean ones alone.
#   cmake -DCHECK=tests/include_rules.cmake -DWORK=<scratch folder> -P tests/include_rules_test.cmake

file(REMOVE_RECURSE "${WORK}")
# file | the include line
set(planted
  "platform/loop/planted.cpp|#include <SDL.h>"
  "platform/web/planted.cpp|#include <SDL.h>"
  "platform/core/planted.cpp|#include \"platform/loop/frame_loop.h\""
  "platform/ui/planted.cpp|#include \"rules/rules.h\""
  "board/planted.cpp|#include \"src/model.h\""
  "levels/planted.h|#include \"wriggle_solver/model.h\""
  "screens/planted.cpp|#include \"platform/sdl/sdl_front.h\""
  "services/planted.cpp|#include <curl/curl.h>"
  "rules/planted.h|#include \"platform/core/math.h\""
  "prototypes/planted.cpp|#include \"board/stone.h\""
  "app/planted.cpp|#include \"compact_engine.h\""
  "tools/levelgen/planted.cpp|#include \"levels/data_map.h\""
  "tests/game/planted.cpp|#include \"platform/core/engine_internal.h\""
  "tests/solver/planted.cpp|#include <SDL.h>"
  "bench/planted.cpp|#include <curl/curl.h>"
)
set(clean
  "platform/net/picture_decode.cpp|#include <SDL.h>"
  "platform/core/clean.cpp|#include \"platform/core/engine_internal.h\""
  "board/clean.cpp|#include \"rules/board.h\""
  "tools/solver/src/clean.cpp|#include \"compact_engine.h\""
  "tests/front/clean.cpp|#include <SDL.h>"
)
foreach(entry IN LISTS planted clean)
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} path)
  math(EXPR from "${bar} + 1")
  string(SUBSTRING "${entry}" ${from} -1 line)
  file(WRITE "${WORK}/${path}" "// planted by the layer check's test\n${line}\n")
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -P ${CHECK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report "${out}${err}")
if(status EQUAL 0)
  message(FATAL_ERROR "the layer check passed a tree with planted breaks:\n${report}")
endif()
set(missed 0)
foreach(entry IN LISTS planted)
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} path)
  string(FIND "${report}" "${path}:" at)
  if(at EQUAL -1)
    message("not caught: ${entry}")
    math(EXPR missed "${missed} + 1")
  endif()
endforeach()
foreach(entry IN LISTS clean)
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} path)
  string(FIND "${report}" "${path}:" at)
  if(NOT at EQUAL -1)
    message("refused though allowed: ${entry}")
    math(EXPR missed "${missed} + 1")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
if(missed GREATER 0)
  message(FATAL_ERROR "${missed} planted includes were judged wrongly:\n${report}")
endif()
message(STATUS "every planted break is named, and no allowed include")
