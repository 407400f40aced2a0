# Debian's JUCE sources carry no copies of zlib, libpng and libjpeg; the
# graphics and core modules then need the system's libraries.
find_package(PkgConfig REQUIRED)
add_library(qor_system_libs INTERFACE)
if(UNIX AND NOT APPLE)
  pkg_check_modules(QOR_SYS REQUIRED IMPORTED_TARGET zlib libpng libjpeg)
  target_link_libraries(qor_system_libs INTERFACE PkgConfig::QOR_SYS)
endif()
