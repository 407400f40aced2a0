# About a third of the time spent on each of the project's own sources goes
# into parsing the JUCE module headers; a target with many sources parses
# them once, into a precompiled header. Such a header is large (hundreds of
# megabytes with GCC), so targets with only a few sources go without. JUCE's
# module sources (compiled into the plug-in's shared code) set configuration
# macros before including their own module header, so they never get it.

option(QOR_PRECOMPILED_HEADERS "Precompile the JUCE and test framework headers" ON)

# qor_precompile_headers(<target> <header>...): the headers, as #include
# names, precompiled for the target's C++ sources.
function(qor_precompile_headers target)
  if(NOT QOR_PRECOMPILED_HEADERS)
    return()
  endif()
  set(headers "")
  foreach(header IN LISTS ARGN)
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:<${header}$<ANGLE-R>>")
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
  set_source_files_properties(${QOR_JUCE_MODULE_SOURCES} TARGET_DIRECTORY ${target}
                              PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Without its build time inside, the precompiled header can come from the
    # compiler cache, and so can everything compiled against it.
    target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
  endif()
endfunction()
