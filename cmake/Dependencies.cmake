# The Debian libraries Trevix is built on, each as an imported target.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(TIFF REQUIRED)
find_package(GIF REQUIRED)
pkg_check_modules(LIBEXIF REQUIRED IMPORTED_TARGET libexif)
pkg_check_modules(LIBRAW REQUIRED IMPORTED_TARGET libraw_r)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
# Text is laid out by Pango and drawn by Cairo into image surfaces, so no display is needed to draw it.
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo cairo fontconfig)
# The album moves files to the desktop's trash through GIO.
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
# The task upload talks to its service inside TLS.
pkg_check_modules(GNUTLS REQUIRED IMPORTED_TARGET gnutls)
find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base xml)
find_package(GTest REQUIRED)
if(TREVIX_BENCH)
  find_package(benchmark REQUIRED)
endif()

# wxWidgets comes as variables; wrap it in one interface target so only the folders that may use it link it.
add_library(trevix_wx INTERFACE)
target_include_directories(trevix_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(trevix_wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(trevix_wx INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(trevix_wx INTERFACE ${wxWidgets_LIBRARIES})
