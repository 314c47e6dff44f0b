# The build's version, run at every build (cmake -P): writes OUT_DIR/xybor_version.h
# (XYBOR_VERSION as a string) and OUT_DIR/VERSION (the same text, for the
# package), each only when its text changed, so that an unchanged version
# rebuilds nothing.
#
# The version is VERSION when it is given (a build outside a git checkout,
# or a packager's own), else it comes from `git describe` in SOURCE_DIR: a
# tag vX.Y gives X.Y, commits after it +N.gHASH; with no tag it is
# 0~gitN.gHASH (N the commits of the branch), which sorts before any tagged
# version; +dirty marks a tree with uncommitted changes. Every form is a
# valid Debian version without a revision. Without git it is 0.
if(NOT VERSION)
  set(VERSION 0)
  find_program(GIT git)
  if(GIT)
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} describe --tags --match "v[0-9]*" --long --dirty
                    OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE tagged)
    if(tagged EQUAL 0 AND described MATCHES "^v([0-9][A-Za-z0-9.+~]*)-([0-9]+)-g([0-9a-f]+)(-dirty)?$")
      set(VERSION ${CMAKE_MATCH_1})
      if(NOT CMAKE_MATCH_2 EQUAL 0)
        string(APPEND VERSION "+${CMAKE_MATCH_2}.g${CMAKE_MATCH_3}")
      endif()
      set(dirty "${CMAKE_MATCH_4}")
    else()
      execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} describe --always --abbrev=7 --dirty --exclude=*
                      OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE found)
      execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-list --count HEAD
                      OUTPUT_VARIABLE count OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE counted)
      if(found EQUAL 0 AND counted EQUAL 0 AND described MATCHES "^([0-9a-f]+)(-dirty)?$")
        set(VERSION "0~git${count}.g${CMAKE_MATCH_1}")
        set(dirty "${CMAKE_MATCH_2}")
      endif()
    endif()
    if(dirty)
      string(APPEND VERSION "+dirty")
    endif()
  endif()
endif()

function(write_if_changed file text)
  if(EXISTS ${file})
    file(READ ${file} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${file} "${text}")
endfunction()

write_if_changed(${OUT_DIR}/xybor_version.h
  "// Made by cmake/version.cmake at build time.\n#pragma once\n#define XYBOR_VERSION \"${VERSION}\"\n")
write_if_changed(${OUT_DIR}/VERSION "${VERSION}\n")
