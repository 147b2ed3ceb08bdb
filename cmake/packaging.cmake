# Installation and packages. The tool, its man page stamped with the version
# and the release date, the licence, the changelog and the example scenes are
# installed; CPack makes a .deb and a .tar.gz of that tree on Linux, and a
# .zip for Windows from the MinGW build:
#   (cd build && cpack -G DEB && cpack -G TGZ)
#   (cd build-win && cpack -G ZIP)
#
# Run as a script, this file makes one packaged file at build time:
#   cmake -DSTEP=man|crlf|copyright|changelog|gzip -DIN=in -DOUT=out [...] -P packaging.cmake

if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${IN}" text)
  if(STEP STREQUAL "man")
    # The version and the date go into the header's third and fourth fields.
    string(REGEX REPLACE "(^|\n)\\.TH ([^ ]+) ([^ ]+) [^ ]+ \"[^\"]*\""
           "\\1.TH \\2 \\3 ${DATE} \"scenetween ${VERSION}\"" stamped "${text}")
    if(stamped STREQUAL text)
      message(FATAL_ERROR "${IN}: no .TH line to stamp")
    endif()
    file(WRITE "${OUT}" "${stamped}")
  elseif(STEP STREQUAL "crlf")
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE "${OUT}" "${text}")
  elseif(STEP STREQUAL "copyright")
    # Debian's machine-readable copyright file, made from LICENSE: its
    # copyright line, then the licence text with blank lines as " .".
    if(NOT text MATCHES "\nCopyright \\(c\\) ([^\n]*)\n+(.*[^\n])\n*$")
      message(FATAL_ERROR "${IN}: no copyright line")
    endif()
    set(holder "${CMAKE_MATCH_1}")
    string(REPLACE "\n\n" "\n.\n" body "${CMAKE_MATCH_2}")
    string(REPLACE "\n" "\n " body "${body}")
    file(WRITE "${OUT}"
      "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
      "Upstream-Name: scenetween\n"
      "Upstream-Contact: ${CONTACT}\n"
      "\n"
      "Files: *\n"
      "Copyright: ${holder}\n"
      "License: Expat\n"
      " ${body}\n")
  elseif(STEP STREQUAL "changelog")
    # The package's own changelog in Debian's format, made from CHANGELOG.md:
    # each "## VERSION - YYYY-MM-DD[ HH:MM UTC]" section becomes an entry, its
    # "- " items the entry's "* " lines. Each entry must be newer than the
    # one below it, so releases made on one day carry their time.
    # Line by line with string(FIND), not as a list: ';' and '[' are text here.
    string(REPLACE "\r\n" "\n" text "${text}\n")
    set(out "")
    set(trailer "")
    set(in_section OFF)
    while(NOT text STREQUAL "")
      string(FIND "${text}" "\n" end)
      string(SUBSTRING "${text}" 0 ${end} line)
      math(EXPR end "${end} + 1")
      string(SUBSTRING "${text}" ${end} -1 text)
      if(line MATCHES "^## ([0-9.]+) - ([0-9]+)-([0-9]+)-([0-9]+)( ([0-9][0-9]:[0-9][0-9]) UTC)?$")
        set(time "${CMAKE_MATCH_6}")
        if(time STREQUAL "")
          set(time 00:00)
        endif()
        string(APPEND out "${trailer}scenetween (${CMAKE_MATCH_1}) unstable; urgency=medium\n\n")
        # Day of the week (Sakamoto's method), for the RFC 5322 date.
        math(EXPR y "${CMAKE_MATCH_2}")
        math(EXPR m "${CMAKE_MATCH_3}")
        math(EXPR d "${CMAKE_MATCH_4}")
        math(EXPR m1 "${m} - 1")
        set(shifts 0 3 2 5 0 3 5 1 4 6 2 4)
        set(days Sun Mon Tue Wed Thu Fri Sat)
        set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
        list(GET shifts ${m1} shift)
        set(ym ${y})
        if(m LESS 3)
          math(EXPR ym "${y} - 1")
        endif()
        math(EXPR wd "(${ym} + ${ym}/4 - ${ym}/100 + ${ym}/400 + ${shift} + ${d}) % 7")
        list(GET days ${wd} day)
        list(GET months ${m1} month)
        set(trailer "\n -- ${CONTACT}  ${day}, ${d} ${month} ${y} ${time}:00 +0000\n\n")
        set(in_section ON)
      elseif(line MATCHES "^#")
        set(in_section OFF)
      elseif(in_section AND line MATCHES "^- (.*)")
        string(APPEND out "  * ${CMAKE_MATCH_1}\n")
      elseif(in_section AND line MATCHES "^  (.*)")
        string(APPEND out "    ${CMAKE_MATCH_1}\n")
      elseif(in_section AND NOT line STREQUAL "")
        message(FATAL_ERROR "${IN}: not an item: ${line}")
      endif()
    endwhile()
    string(REGEX REPLACE "\n\n$" "\n" out "${out}${trailer}")
    file(WRITE "${OUT}" "${out}")
  elseif(STEP STREQUAL "gzip")
    # -n: no name or time stamp in the header, so the package is reproducible.
    execute_process(COMMAND ${GZIP} -n -9 -c ${IN} OUTPUT_FILE ${OUT}
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "gzip ${IN}: ${failed}")
    endif()
  else()
    message(FATAL_ERROR "unknown STEP '${STEP}'")
  endif()
  return()
endif()

# SCENETWEEN_RELEASE_DATE and the version come from CMakeLists.txt.
set(SCENETWEEN_MAINTAINER
  "scenetween maintainers <maintainers@users.noreply.c-seed-b51c69b0.example>")

include(GNUInstallDirs)
set(packaging_script ${CMAKE_CURRENT_LIST_FILE})
set(staged ${CMAKE_BINARY_DIR}/packaging)

# Adds a build step that runs this file as a script with STEP, IN and OUT.
function(packaging_step step in out)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DSTEP=${step} -DIN=${in} -DOUT=${out} ${ARGN}
            -P ${packaging_script}
    # The version and the date passed in come from these two.
    DEPENDS ${in} ${packaging_script} ${PROJECT_SOURCE_DIR}/CMakeLists.txt
            ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    VERBATIM)
endfunction()

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
# Folders made for the files take the umask (755 only under umask 022):
# the staged tree's folders are set to 755 before it is packed.
string(REPLACE ";" " " folder_permissions "${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS}")
file(WRITE ${staged}/folder-permissions.cmake
  "file(GLOB_RECURSE folders LIST_DIRECTORIES true \"\${CPACK_TEMPORARY_DIRECTORY}/*\")\n"
  "foreach(folder IN LISTS folders)\n"
  "  if(IS_DIRECTORY \"\${folder}\")\n"
  "    file(CHMOD \"\${folder}\" DIRECTORY_PERMISSIONS ${folder_permissions})\n"
  "  endif()\n"
  "endforeach()\n")
set(CPACK_PRE_BUILD_SCRIPTS ${staged}/folder-permissions.cmake)

if(WIN32)
  # The .exe sits with the example scenes: a double click starts it in its
  # own folder, where the names typed at the prompts are looked up.
  # A README of the zip's own, in plain text: the Markdown README's steps
  # are Linux's, and its picture is not in the zip.
  packaging_step(crlf ${PROJECT_SOURCE_DIR}/doc/README-windows.txt ${staged}/README.txt)
  packaging_step(crlf ${PROJECT_SOURCE_DIR}/LICENSE ${staged}/LICENSE.txt)
  add_custom_target(packaging_files ALL DEPENDS ${staged}/README.txt ${staged}/LICENSE.txt)
  install(TARGETS scenetween RUNTIME DESTINATION examples)
  install(FILES ${staged}/README.txt ${staged}/LICENSE.txt DESTINATION .)
  install(FILES examples/start.pov examples/end.pov examples/list.txt DESTINATION examples)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  find_program(GZIP gzip)
  if(NOT GZIP)
    message(FATAL_ERROR "gzip is needed for the man page and the changelog")
  endif()
  packaging_step(man ${PROJECT_SOURCE_DIR}/doc/scenetween.1 ${staged}/scenetween.1
    -DVERSION=${PROJECT_VERSION} -DDATE=${SCENETWEEN_RELEASE_DATE})
  packaging_step(copyright ${PROJECT_SOURCE_DIR}/LICENSE ${staged}/copyright
    "-DCONTACT=${SCENETWEEN_MAINTAINER}")
  packaging_step(gzip ${staged}/scenetween.1 ${staged}/scenetween.1.gz -DGZIP=${GZIP})
  packaging_step(changelog ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${staged}/changelog
    "-DCONTACT=${SCENETWEEN_MAINTAINER}")
  packaging_step(gzip ${staged}/changelog ${staged}/changelog.gz -DGZIP=${GZIP})
  add_custom_target(packaging_files ALL DEPENDS
    ${staged}/scenetween.1.gz ${staged}/copyright ${staged}/changelog.gz)
  # The console texts are the tool's own, their spellings included.
  file(WRITE ${staged}/lintian-overrides
    "# The message on tokens of different classes is the tool's own text, kept as it is.\n"
    "scenetween: spelling-error-in-binary differnt different [usr/bin/scenetween]\n"
    "scenetween: typo-in-manual-page differnt different [usr/share/man/man1/scenetween.1.gz:*]\n")
  install(TARGETS scenetween RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${staged}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME scenetween)
  install(FILES ${staged}/scenetween.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${staged}/copyright ${staged}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES examples/start.pov examples/end.pov examples/list.txt
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()

set(CPACK_PACKAGE_NAME scenetween)
set(CPACK_PACKAGE_VENDOR "The scenetween authors")
set(CPACK_PACKAGE_CONTACT ${SCENETWEEN_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "morph one POV-Ray scene into another")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS povray)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION "scenetween makes POV-Ray animations out of two versions of one scene. Given a
start scene and an end scene that have the same lines and differ only in some
numbers, it writes a third scene in which every differing number a -> b
becomes the expression (a+(b-a)*clock), so that rendering it as an animation
moves the start scene into the end scene. Every file it opens, every number it
interpolates and every pair of lines it cannot merge is reported on the
console.")

include(CPack)
