# The block codecs of the file layer: LZ4 from its system library, and
# the LZMA decoder compiled from the C sources its system package installs.
pkg_check_modules(LZ4 REQUIRED IMPORTED_TARGET liblz4)
find_path(ORVEX_LZMA_SDK_DIR LzmaDec.c PATHS /usr/include/lzma NO_DEFAULT_PATH REQUIRED)
add_library(lzma_sdk_decoder STATIC ${ORVEX_LZMA_SDK_DIR}/LzmaDec.c)
# Third-party C: its own warnings are not ours to fix.
target_compile_options(lzma_sdk_decoder PRIVATE -w)
target_link_libraries(files PUBLIC PkgConfig::LZ4 lzma_sdk_decoder)
