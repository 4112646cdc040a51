# System libraries, all from Debian packages through pkg-config.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(QX_FFMPEG REQUIRED IMPORTED_TARGET
    libavformat libavcodec libavutil libswscale libswresample libavfilter libavdevice libpostproc)
add_library(qx::ffmpeg ALIAS PkgConfig::QX_FFMPEG)

pkg_check_modules(QX_SDL2 REQUIRED IMPORTED_TARGET sdl2)
add_library(qx::sdl2 ALIAS PkgConfig::QX_SDL2)

pkg_check_modules(QX_PNG REQUIRED IMPORTED_TARGET libpng)
add_library(qx::png ALIAS PkgConfig::QX_PNG)

find_program(QX_FFMPEG_PROGRAM ffmpeg REQUIRED)
