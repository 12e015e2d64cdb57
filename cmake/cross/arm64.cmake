# Debian arm64: 64-bit ARM (Raspberry Pi OS 64-bit). An unsigned char.
set(sysopkit_cross_triplet aarch64-linux-gnu)
set(sysopkit_cross_processor aarch64)
set(sysopkit_cross_deb_arch arm64)
set(sysopkit_cross_qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
