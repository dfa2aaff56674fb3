# The layers' include rules (docs/architecture.md), checked on every source file:
#   cmake -DROOT=<source folder> -P tests/include_rules.cmake
# Each rule names the folders it covers and the include prefixes their files must not use: a
# quoted project path ("board/...) or a system header (<SDL...).

set(rule_names platform core rules game prototypes app services_sdl)

# The engine layer reads its file limits from rules/file_limits.h, which holds nothing of the game.
set(platform_folders platform)
set(platform_allowed "\"rules/file_limits.h\"")
set(platform_forbidden "\"rules/" "\"board/" "\"levels/" "\"screens/" "\"shop/" "\"services/" "\"prototypes/" "\"app/"
    "\"wriggle_solver/")

set(core_folders platform/core)
set(core_forbidden "\"platform/ui/" "\"platform/sdl/" "\"platform/loop/" "\"platform/services/" "<SDL")

set(rules_folders rules)
set(rules_forbidden "\"platform/" "\"board/" "\"levels/" "\"screens/" "\"shop/" "\"services/" "\"app/" "\"wriggle_solver/")

set(game_folders board levels screens shop services)
set(game_forbidden "\"app/" "\"platform/sdl/" "\"wriggle_solver/" "<SDL" "<curl")

set(prototypes_folders prototypes)
set(prototypes_forbidden "\"board/" "\"levels/" "\"screens/" "\"shop/" "\"services/" "\"app/" "\"rules/" "<SDL")

set(app_folders app)
set(app_forbidden "<SDL" "<curl")

# SDL only in the front end, curl only behind the HTTP adapter.
set(services_sdl_folders platform/ads platform/analytics platform/anim platform/attribution platform/audio
    platform/core platform/device platform/json platform/log platform/services platform/social platform/store
    platform/time platform/tween platform/ui)
set(services_sdl_forbidden "<SDL" "<curl")

set(failures 0)
foreach(rule IN LISTS rule_names)
  foreach(folder IN LISTS ${rule}_folders)
    file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
    foreach(source IN LISTS sources)
      file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include")
      foreach(line IN LISTS includes)
        set(allowed FALSE)
        foreach(exception IN LISTS ${rule}_allowed)
          string(FIND "${line}" "${exception}" at)
          if(NOT at EQUAL -1)
            set(allowed TRUE)
          endif()
        endforeach()
        foreach(prefix IN LISTS ${rule}_forbidden)
          string(FIND "${line}" "${prefix}" at)
          if(NOT at EQUAL -1 AND NOT allowed)
            file(RELATIVE_PATH rel "${ROOT}" "${source}")
            message("${rel}: ${line}: the ${folder} layer must not include ${prefix}")
            math(EXPR failures "${failures} + 1")
          endif()
        endforeach()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} includes break the layers' rules")
endif()
message(STATUS "every include keeps to the layers' rules")
