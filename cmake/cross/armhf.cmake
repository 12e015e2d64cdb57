# Debian armhf: 32-bit ARM with hardware floating point (Raspberry Pi OS 32-bit).
# A 32-bit long, time_t and off_t, and an unsigned char.
set(sysopkit_cross_triplet arm-linux-gnueabihf)
set(sysopkit_cross_processor arm)
set(sysopkit_cross_deb_arch armhf)
set(sysopkit_cross_qemu qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
