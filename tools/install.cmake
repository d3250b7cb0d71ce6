# Installation: every program into bin/, and its manual page, made from
# the program's own --help, into share/man/man1/. Included at the end of the
# top CMakeLists.txt, once every program is defined.
set(FAXGATE_PROGRAMS
  "mailhub-gammalink|the gateway pass for the GammaLink board"
  "mailhub-cfax|the gateway pass for the CFAX board"
  "outtray|print the GammaLink print queue"
  "sheetout|print the CFAX print queue"
  "flipset|convert a DCX file to CFAX page files and back"
  "faxgate-setup|write and print the setup files"
  "faxgate-list|show, add to and change a transit list"
  "faxgate-watchdog|watch the emulated clock-alarm watchdog"
  "faxgate-run|the site's batch loop"
  "faxgate-site|make a site"
  "faxgate-view|pictures of a fax's pages"
  "faxgate-web|the site's status page"
  "faxgate-modem|check a fax modem for a site's line"
  "gammalink-board|the GammaLink board's programs"
  "cfax-board|the CFAX board's programs")

set(FAXGATE_MAN_DIR ${CMAKE_BINARY_DIR}/man/man1)
set(FAXGATE_MAN_PAGES)
foreach(entry ${FAXGATE_PROGRAMS})
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 program)
  list(GET entry 1 summary)
  set(page ${FAXGATE_MAN_DIR}/${program}.1)
  add_custom_command(
    OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${FAXGATE_MAN_DIR}
    COMMAND sh ${CMAKE_SOURCE_DIR}/tools/make-manpage.sh $<TARGET_FILE:${program}> ${program}
            "${summary}" ${page}
    DEPENDS ${program} ${CMAKE_SOURCE_DIR}/tools/make-manpage.sh
    COMMENT "Manual page of ${program}"
    VERBATIM)
  list(APPEND FAXGATE_MAN_PAGES ${page})
  install(TARGETS ${program} RUNTIME DESTINATION bin)
endforeach()
add_custom_target(faxgate_man_pages ALL DEPENDS ${FAXGATE_MAN_PAGES})
install(FILES ${FAXGATE_MAN_PAGES} DESTINATION share/man/man1)
