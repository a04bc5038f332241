cmake_minimum_required(VERSION 3.25)
# Checks that the kernel objects give the rest of the program nothing
# built for instructions a processor may lack: every function with
# external linkage that an object defines (the ones the linker may keep
# for the whole program, inline functions of the headers among them) is
# either one of its kernel's two entry points, which only the dispatcher
# calls once it has checked the processor, or free of AVX, AVX-512 and
# BMI instructions (tzcnt aside: it is the encoding of rep bsf, which
# compilers emit for any x86-64 processor, and which the ones without BMI
# run as bsf, alike for the non-zero words it is given). A ctest test
# (tests/CMakeLists.txt):
#   cmake -DNM=nm -DOBJDUMP=objdump "-DOBJECTS=a.o|b.o" -P kernel-isolation.cmake
set(failures "")
set(checked 0)
set(objects 0)
string(REPLACE "|" ";" OBJECTS "${OBJECTS}")
foreach(object IN LISTS OBJECTS)
  if(object STREQUAL "")
    continue()
  endif()
  get_filename_component(file "${object}" NAME)
  # The kernel's name: the file name up to its first dot (avx2.cpp.o).
  string(REGEX REPLACE "\\..*$" "" kernel "${file}")
  execute_process(COMMAND "${NM}" -C --defined-only "${object}"
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${object}")
  endif()
  # Code with external linkage: T (global) and W (weak) symbols.
  string(REGEX MATCHALL "[^\n]*\n" lines "${symbols}")
  set(shared "")
  set(entries 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-fA-F]* *[TW] ([^\n]*)\n$")
      set(name "${CMAKE_MATCH_1}")
      if(name MATCHES "^facetab::simd::${kernel}::read(_copy)?\\(")
        math(EXPR entries "${entries} + 1")
      else()
        list(APPEND shared "${name}")
      endif()
    endif()
  endforeach()
  # Both entry points, or the symbols were not read as they should be.
  if(NOT entries EQUAL 2)
    message(FATAL_ERROR "${file}: ${entries} of the 2 entry points of the ${kernel} "
                        "kernel in what ${NM} lists")
  endif()
  math(EXPR objects "${objects} + 1")
  if(shared STREQUAL "")
    continue()
  endif()
  execute_process(COMMAND "${OBJDUMP}" -d -C --no-show-raw-insn "${object}"
                  OUTPUT_VARIABLE code RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} failed on ${object}")
  endif()
  string(REGEX MATCHALL "[^\n]*\n" code_lines "${code}")
  set(function "")
  foreach(line IN LISTS code_lines)
    if(line MATCHES "^[0-9a-fA-F]+ <(.*)>:\n$")
      set(function "${CMAKE_MATCH_1}")
      list(FIND shared "${function}" index)
      if(index EQUAL -1)
        set(function "")
      else()
        math(EXPR checked "${checked} + 1")
      endif()
    elseif(NOT function STREQUAL "" AND line MATCHES
           "^ *[0-9a-fA-F]+:\t(v[a-z0-9]+|k[a-z0-9]+|andn|bextr|blsi|blsmsk|blsr|bzhi|mulx|pdep|pext|rorx|sarx|shlx|shrx|lzcnt|popcnt)[ \t\n]")
      list(APPEND failures "${file}: ${function} (${CMAKE_MATCH_1})")
      set(function "")
    endif()
  endforeach()
endforeach()
if(NOT failures STREQUAL "")
  list(JOIN failures "\n  " listed)
  message(FATAL_ERROR "functions with external linkage built for a kernel's instructions, "
                      "which the linker may keep for every file:\n  ${listed}")
endif()
message(STATUS "${objects} kernel objects: ${checked} shared functions, none built for a kernel's instructions")
