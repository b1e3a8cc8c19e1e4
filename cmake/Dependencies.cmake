# System libraries, all from Debian packages installed by .ci/install-deps.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
pkg_check_modules(MONO REQUIRED IMPORTED_TARGET mono-2)
# Images: PNG files read and written (screenshots among them), JPEG files read.
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
# OpenGL ES 1.1, for the graphics device.
pkg_check_modules(GLESV1 REQUIRED IMPORTED_TARGET glesv1_cm)
# The physics kit's back end.
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
# The Linux host's window and its headless context.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
# Sound effects, through OpenAL Soft.
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
# Compressed sound: MP3 music through libmpg123, Ogg Vorbis clips through libvorbisfile (their
# headers are checked with libvorbis before it gets them).
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile vorbis ogg)
# The asset writer encodes the compressed clips of the tests and the sample with LAME and
# libvorbisenc.
pkg_check_modules(LAME REQUIRED IMPORTED_TARGET lame)
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
# Web requests go through libcurl; streamed web data files are decompressed by liblzma.
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(LZMA REQUIRED IMPORTED_TARGET liblzma)
# The data builder bakes the built-in font; the engine only reads baked fonts.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
if(HALVO_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
