# Third-party libraries, collected in one interface target.

find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Eigen3 CONFIG REQUIRED)
find_package(xtensor CONFIG REQUIRED)
find_package(nlohmann_json CONFIG REQUIRED)

pkg_check_modules(rubberband REQUIRED IMPORTED_TARGET rubberband)
pkg_check_modules(taglib REQUIRED IMPORTED_TARGET taglib)
pkg_check_modules(speexdsp REQUIRED IMPORTED_TARGET speexdsp)
pkg_check_modules(mpg123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(curl REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(fftw3f REQUIRED IMPORTED_TARGET fftw3f)
pkg_check_modules(fftw3 REQUIRED IMPORTED_TARGET fftw3)
# Checks outside XML before the framework's parser sees it.
pkg_check_modules(expat REQUIRED IMPORTED_TARGET expat)
# Debian's JUCE uses the system codecs and image libraries but leaves them for us to link.
pkg_check_modules(codecs REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg libpng libjpeg)

# ONNX Runtime comes unpacked from its npm package by scripts/fetch-onnxruntime.sh.
set(QUAVERO_ORT_DIR "$ENV{HOME}/.cache/quavero/onnxruntime-0.4.9" CACHE PATH "Unpacked ONNX Runtime")
if(NOT EXISTS "${QUAVERO_ORT_DIR}/include/onnxruntime_c_api.h")
    message(FATAL_ERROR "ONNX Runtime not found in ${QUAVERO_ORT_DIR}: run scripts/setup.sh")
endif()
add_library(onnxruntime SHARED IMPORTED)
set_target_properties(onnxruntime PROPERTIES
    IMPORTED_LOCATION "${QUAVERO_ORT_DIR}/lib/libonnxruntime.so"
    IMPORTED_SONAME "libonnxruntime.so.1")
target_include_directories(onnxruntime SYSTEM INTERFACE "${QUAVERO_ORT_DIR}/include")
set(CMAKE_BUILD_RPATH "${QUAVERO_ORT_DIR}/lib")
set(CMAKE_INSTALL_RPATH "${QUAVERO_ORT_DIR}/lib")

add_library(quavero_thirdparty INTERFACE)
target_link_libraries(quavero_thirdparty INTERFACE
    onnxruntime Eigen3::Eigen xtensor nlohmann_json::nlohmann_json
    PkgConfig::rubberband PkgConfig::taglib PkgConfig::speexdsp PkgConfig::mpg123 PkgConfig::fftw3f PkgConfig::fftw3
    PkgConfig::expat Threads::Threads)
