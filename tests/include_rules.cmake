# The layers' include rules (docs/architecture.md), checked on every source file:
#   cmake -DROOT=<source folder> -P tests/include_rules.cmake
# Each rule names the folders it covers, the paths inside them it leaves out, and either the include
# prefixes their files must not use (a quoted project path ("board/...) or a system header (<SDL...))
# or the only quoted prefixes they may use. tests/include_rules_test.cmake plants a break of each
# rule in a scratch tree and checks that every one is named.

set(rule_names platform core rules game prototypes app tools sdl curl internal)
set(code_folders platform rules board levels screens shop services prototypes app tools tests bench)

# The engine layer reads its file limits from rules/file_limits.h, which holds nothing of the game.
set(platform_folders platform)
set(platform_allowed "\"platform/" "\"rules/file_limits.h\"")

set(core_folders platform/core)
set(core_forbidden "\"platform/ui/" "\"platform/sdl/" "\"platform/loop/" "\"platform/services/" "\"platform/web/")

set(rules_folders rules)
set(rules_allowed "\"rules/")

# The game: its own folders, the platform but its front ends, and the rules.
set(game_folders board levels screens shop services)
set(game_allowed "\"board/" "\"levels/" "\"screens/" "\"shop/" "\"services/" "\"platform/" "\"rules/")
set(game_forbidden "\"platform/sdl/" "\"platform/loop/" "\"platform/web/")

set(prototypes_folders prototypes)
set(prototypes_allowed "\"prototypes/" "\"platform/")

set(app_folders app)
set(app_allowed "\"app/" "\"board/" "\"levels/" "\"screens/" "\"shop/" "\"services/" "\"prototypes/" "\"platform/"
    "\"rules/" "\"wriggle_solver/")

# The tools read the rules and the solver (and their own folder's headers), never the game.
set(tools_folders tools)
set(tools_forbidden "\"board/" "\"levels/" "\"screens/" "\"shop/" "\"services/" "\"prototypes/" "\"app/"
    "\"platform/" "\"tests/" "\"bench/")

# SDL only in the front end, and where a picture is decoded or drawn outside the game: the download
# decoder, the front end's tests and benchmarks, the picture fuzz target and the picture tools.
set(sdl_folders ${code_folders})
set(sdl_except platform/sdl platform/net/picture_decode.cpp tests/front tests/body tests/fuzz/promo_fuzz.cpp
    tools/artsheet tools/levelchart bench/bare_sdl_loop.cpp bench/front_bench.cpp bench/min_sdl_window.cpp)
set(sdl_forbidden "<SDL")

# curl only behind the HTTP adapter.
set(curl_folders ${code_folders})
set(curl_except platform/net)
set(curl_forbidden "<curl")

# What objects and components ask of their engine stays inside the core.
set(internal_folders ${code_folders})
set(internal_except platform/core)
set(internal_forbidden "engine_internal.h")

set(failures 0)
foreach(rule IN LISTS rule_names)
  foreach(folder IN LISTS ${rule}_folders)
    file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
    foreach(source IN LISTS sources)
      file(RELATIVE_PATH rel "${ROOT}" "${source}")
      set(skip FALSE)
      foreach(except IN LISTS ${rule}_except)
        if(rel STREQUAL except OR rel MATCHES "^${except}/")
          set(skip TRUE)
        endif()
      endforeach()
      if(skip)
        continue()
      endif()
      file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include")
      foreach(line IN LISTS includes)
        foreach(prefix IN LISTS ${rule}_forbidden)
          string(FIND "${line}" "${prefix}" at)
          if(NOT at EQUAL -1)
            message("${rel}: ${line}: the ${rule} rule forbids ${prefix}")
            math(EXPR failures "${failures} + 1")
          endif()
        endforeach()
        if(DEFINED ${rule}_allowed AND line MATCHES "\"")
          set(allowed FALSE)
          foreach(prefix IN LISTS ${rule}_allowed)
            string(FIND "${line}" "${prefix}" at)
            if(NOT at EQUAL -1)
              set(allowed TRUE)
            endif()
          endforeach()
          if(NOT allowed)
            message("${rel}: ${line}: the ${rule} rule allows only ${${rule}_allowed}")
            math(EXPR failures "${failures} + 1")
          endif()
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} includes break the layers' rules")
endif()
message(STATUS "every include keeps to the layers' rules")
