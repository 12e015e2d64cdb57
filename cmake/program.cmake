# sysopkit_program(<lib> EXE <exe> SOURCES ... [LIBS ...])
# Builds the program's logic as a static library (linked by the tests too)
# and its executable from main.cpp beside it.
function(sysopkit_program lib)
  cmake_parse_arguments(P "" "EXE" "SOURCES;LIBS" ${ARGN})
  add_library(${lib} STATIC ${P_SOURCES})
  target_include_directories(${lib} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${lib} PUBLIC sysopkit_common ${P_LIBS} PRIVATE sysopkit_warnings)
  add_executable(${P_EXE} main.cpp)
  target_link_libraries(${P_EXE} PRIVATE ${lib} sysopkit_platform sysopkit_warnings)
  # FBB starts filters and services anew for every message and line: the C++
  # run-time is linked in to save its load time. glibc stays shared, so that
  # faketime can still stand in for the clock.
  target_link_options(${P_EXE} PRIVATE -static-libstdc++ -static-libgcc)
  install(TARGETS ${P_EXE} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # A stripped program keeps the compilers' .comment notes; nothing reads them.
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${P_EXE}\" COMMAND_ERROR_IS_FATAL ANY)
  endif()")
endfunction()
