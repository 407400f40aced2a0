# JUCE's module sources, which JUCE compiles into every target that links a
# module (the plug-in's shared code, the VST3 wrapper, the host test program).

file(GLOB QOR_JUCE_MODULE_SOURCES
  "${QOR_JUCE_DIR}/modules/*/*.c"
  "${QOR_JUCE_DIR}/modules/*/*.cpp"
  "${QOR_JUCE_DIR}/modules/*/*.mm")

# qor_juce_sources_compile_options(<target> <option>...): extra options for
# JUCE's module sources in every target of <target>'s folder (they come after
# the target's own options).
function(qor_juce_sources_compile_options target)
  set_property(SOURCE ${QOR_JUCE_MODULE_SOURCES} TARGET_DIRECTORY ${target}
               APPEND PROPERTY COMPILE_OPTIONS ${ARGN})
endfunction()

# UndefinedBehaviorSanitizer's checks make JUCE's large module sources take up
# to twice as long to compile. Our own sources keep them, and so does the
# JUCE code they inline; only JUCE's separately compiled code goes without
# (address checks stay on there).
function(qor_juce_sources_without_ubsan target)
  if(QOR_SANITIZE MATCHES "undefined")
    qor_juce_sources_compile_options(${target} -fno-sanitize=undefined)
  endif()
endfunction()
