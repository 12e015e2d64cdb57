# What `cmake --install` and the Debian package put beside the programs: the
# manual pages, the README, the sample BBS, the scheduling examples and
# PARTPOST.DOC, which PARTPOST's title box names.

set(sysopkit_docdir ${CMAKE_INSTALL_DATADIR}/doc/sysopkit)
file(GLOB sysopkit_man_pages ${CMAKE_SOURCE_DIR}/man/*.1)
list(SORT sysopkit_man_pages)

# Debian keeps manual pages and long texts gzipped (-n: no name or time in
# the header, so the package builds the same bytes every time).
find_program(GZIP gzip REQUIRED)
set(gzipped)
foreach(page IN LISTS sysopkit_man_pages)
  get_filename_component(name ${page} NAME)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${GZIP} -9n -c ${page} > ${CMAKE_BINARY_DIR}/man/${name}.gz
    DEPENDS ${page} VERBATIM)
  list(APPEND gzipped ${CMAKE_BINARY_DIR}/man/${name}.gz)
endforeach()

# PARTPOST.DOC: PARTPOST's manual as plain text, where groff is there to set it.
find_program(GROFF groff)
set(partpost_doc)
if(GROFF)
  set(partpost_doc ${CMAKE_BINARY_DIR}/doc/PARTPOST.DOC)
  add_custom_command(OUTPUT ${partpost_doc}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
    COMMAND ${CMAKE_COMMAND} -E env GROFF_NO_SGR=1
            ${GROFF} -man -Tascii -P-cbou -rLL=72n ${CMAKE_SOURCE_DIR}/man/partpost.1 > ${partpost_doc}
    DEPENDS ${CMAKE_SOURCE_DIR}/man/partpost.1 VERBATIM)
else()
  message(STATUS "groff not found: PARTPOST.DOC is not made (the manual page is installed all the same)")
endif()
# The README, gzipped as Debian keeps documents longer than a few kilobytes.
set(readme_gz ${CMAKE_BINARY_DIR}/doc/README.md.gz)
add_custom_command(OUTPUT ${readme_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND ${GZIP} -9n -c ${CMAKE_SOURCE_DIR}/README.md > ${readme_gz}
  DEPENDS ${CMAKE_SOURCE_DIR}/README.md VERBATIM)
# The pages the README links for the sysop: each program in full, FBB on
# Linux, the DOS layer, the tests, the benchmarks, the code's map; gzipped the same way.
set(sysopkit_pages)
foreach(page msggate partgrab weedout talix dedezo daystamp desclink partpost fbb-linux platform tests benchmarks hacking)
  set(page_gz ${CMAKE_BINARY_DIR}/doc/docs/${page}.md.gz)
  add_custom_command(OUTPUT ${page_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc/docs
    COMMAND ${GZIP} -9n -c ${CMAKE_SOURCE_DIR}/docs/${page}.md > ${page_gz}
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/${page}.md VERBATIM)
  list(APPEND sysopkit_pages ${page_gz})
endforeach()
add_custom_target(sysopkit_docs ALL DEPENDS ${gzipped} ${partpost_doc} ${readme_gz} ${sysopkit_pages})

install(FILES ${gzipped} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${readme_gz} DESTINATION ${sysopkit_docdir})
install(FILES ${sysopkit_pages} DESTINATION ${sysopkit_docdir}/docs)
install(FILES ${partpost_doc} DESTINATION ${sysopkit_docdir})
install(DIRECTORY examples/bbs DESTINATION ${sysopkit_docdir}/examples
        PATTERN .gitattributes EXCLUDE)
install(FILES examples/schedule/dedezo.service examples/schedule/dedezo.timer
        DESTINATION ${sysopkit_docdir}/examples/systemd)
install(FILES examples/schedule/sysopkit-dedezo.cron DESTINATION ${sysopkit_docdir}/examples/cron)
# WEEDOUT's script for FBB's script/maintenance/ folder; the sysop installs it executable.
install(PROGRAMS examples/schedule/dedezo-hourly DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/sysopkit)
# What FBB's own folders link to, so that an upgrade reaches them and a removal
# leaves nothing there that still starts: the PG programs' starters and
# WEEDOUT's maintenance script.
# They name the package's paths; an install elsewhere (/usr/local) gets its own.
set(sysopkit_defaults ${CMAKE_INSTALL_FULL_SYSCONFDIR}/default/sysopkit)
foreach(script pg/talix pg/daystamp maintenance/30_weedout)
  file(READ ${CMAKE_SOURCE_DIR}/examples/fbb/${script} text)
  string(REPLACE "/usr/bin/" "${CMAKE_INSTALL_FULL_BINDIR}/" text "${text}")
  string(REPLACE "/etc/default/sysopkit" "${sysopkit_defaults}" text "${text}")
  file(WRITE ${CMAKE_BINARY_DIR}/libexec/${script} "${text}")
  get_filename_component(folder ${script} DIRECTORY)
  install(PROGRAMS ${CMAKE_BINARY_DIR}/libexec/${script} DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/sysopkit/${folder})
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/examples/fbb/pg/talix ${CMAKE_SOURCE_DIR}/examples/fbb/pg/daystamp
             ${CMAKE_SOURCE_DIR}/examples/fbb/maintenance/30_weedout)
# The message filter is the sysop's own copy of this sample, which outlives the package.
install(FILES examples/fbb/filter/m_filter DESTINATION ${sysopkit_docdir}/examples/fbb/filter)
# The settings a sysop edits: a conffile of the package.
install(FILES packaging/sysopkit.default DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/default RENAME sysopkit)
