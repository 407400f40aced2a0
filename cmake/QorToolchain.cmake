# Compiler cache and linker, both optional: the build works without them,
# only slower.

option(QOR_USE_LLD "Link with lld when the compiler accepts it" ON)

# ccache through a small launcher that carries the settings which let one
# cache serve every clone and build folder on the machine: paths below the
# source folder are hashed relative to it, the working directory stays out
# of the hash of -g compiles (JUCE's helper tool, the sanitizer builds), the
# compiler is recognised by its contents, and precompiled headers are
# cacheable. JUCE's helper tool, configured and built by JUCE at configure
# time, gets the same launcher.
find_program(QOR_CCACHE ccache)
if(QOR_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(qor_launcher "${CMAKE_BINARY_DIR}/qor-ccache")
  file(WRITE "${qor_launcher}" "#!/bin/sh
: \"\${CCACHE_BASEDIR:=${CMAKE_SOURCE_DIR}}\"
: \"\${CCACHE_COMPILERCHECK:=content}\"
: \"\${CCACHE_SLOPPINESS:=pch_defines,time_macros,include_file_mtime,include_file_ctime}\"
CCACHE_NOHASHDIR=1
export CCACHE_BASEDIR CCACHE_COMPILERCHECK CCACHE_SLOPPINESS CCACHE_NOHASHDIR
exec \"${QOR_CCACHE}\" \"$@\"
")
  file(CHMOD "${qor_launcher}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                                          GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_C_COMPILER_LAUNCHER "${qor_launcher}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${qor_launcher}")
endif()

# lld links the large test programs (sanitizer builds above all) several
# times faster than the default linker.
if(QOR_USE_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" QOR_HAVE_LLD)
  if(QOR_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
