# Cross build with Debian's cross toolchain (crossbuild-essential-<arch>) and
# the target architecture's libraries from Debian's multiarch packages
# (dpkg --add-architecture <arch>; libncurses-dev:<arch>, libgtest-dev:<arch>,
# libgmock-dev:<arch>). The tests run under qemu-user; a test that starts a
# built program needs the kernel to start programs of that architecture
# (binfmt_misc with Debian's qemu-user-binfmt).
# Included by <arch>.cmake beside it, which sets the four names below.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${sysopkit_cross_processor})
set(CMAKE_C_COMPILER ${sysopkit_cross_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${sysopkit_cross_triplet}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${sysopkit_cross_triplet})
set(CMAKE_CROSSCOMPILING_EMULATOR ${sysopkit_cross_qemu})
# The Debian package is for the target architecture.
set(SYSOPKIT_DEB_ARCH ${sysopkit_cross_deb_arch} CACHE STRING "Debian architecture of the package")
# pkg-config reads the target's .pc files only (tinfo), never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${sysopkit_cross_triplet}/pkgconfig:/usr/share/pkgconfig)
# GCC's notes that an ABI changed in GCC 7.1 concern code built before it.
# GCC 12 for 32-bit ARM warns of overlapping copies inside std::string at -O3
# where there are none (its -Wrestrict false positive, GCC bug 105329).
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi -Wno-restrict")
