# The packages users install, made by CPack: a Debian package on Linux
# (the package-deb preset), a zip of soinsu.exe and a README on Windows
# (the package-windows preset), a zip of the web page and its READMEs
# (package-web).

set(CPACK_PACKAGE_NAME soinsu)
set(CPACK_PACKAGE_VENDOR "soinsu maintainers")
set(CPACK_PACKAGE_CONTACT "soinsu maintainers <maintainers@soinsu.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "break whole numbers into prime factors")
set(CPACK_PACKAGE_DESCRIPTION [[soinsu reads one decimal number per line and answers each with the time
the work took, in whole seconds, and the number as a product of prime
powers, such as 360 =2^3*3^2*5. Its messages are Japanese, written as
Shift_JIS bytes through pipes and converted for UTF-8 and EUC-JP terminals.
Numbers run from 1 to 2147483647.]])
set(CPACK_STRIP_FILES ON)
# The MIT licence (SPDX identifier MIT). Debian keeps a package's licence
# in its machine-readable copyright file, docs/copyright, which names it
# Expat as Debian does; its control file has no field for one.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

if(EMSCRIPTEN)
	# The web page's zip unpacks into one folder, which any static server,
	# or a double click on index.html, serves.
	set(CPACK_GENERATOR ZIP)
	set(CPACK_PACKAGE_FILE_NAME soinsu-${PROJECT_VERSION}-web)
	set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
	set(CPACK_STRIP_FILES OFF)
	configure_file(${PROJECT_SOURCE_DIR}/docs/README-web.txt ${PROJECT_BINARY_DIR}/README.txt @ONLY)
	configure_file(${PROJECT_SOURCE_DIR}/docs/README-web.ja.txt ${PROJECT_BINARY_DIR}/README.ja.txt @ONLY)
	install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/README.ja.txt DESTINATION .)
elseif(WIN32)
	set(CPACK_GENERATOR ZIP)
	# The zip unpacks into one folder of this name.
	set(CPACK_PACKAGE_FILE_NAME soinsu-${PROJECT_VERSION}-windows-x86_64)
	set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
	# READMEs and a licence that Notepad shows whole: plain text with CR LF
	# line ends; the Japanese README is UTF-8 with a byte order mark, which
	# its source file begins with, so that Notepad on a Japanese Windows
	# does not take it for Shift_JIS.
	configure_file(${PROJECT_SOURCE_DIR}/docs/README-windows.txt ${PROJECT_BINARY_DIR}/README.txt
		@ONLY NEWLINE_STYLE CRLF)
	configure_file(${PROJECT_SOURCE_DIR}/docs/README-windows.ja.txt ${PROJECT_BINARY_DIR}/README.ja.txt
		@ONLY NEWLINE_STYLE CRLF)
	configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
	install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/README.ja.txt
		${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION .)
else()
	set(CPACK_GENERATOR DEB)
	set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
	set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
	set(CPACK_DEBIAN_PACKAGE_SECTION math)
	set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
	set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
	if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
		# CPack asks dpkg, which answers for the machine building it.
		set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
	endif()
	set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

	# Debian's documentation files, compressed as the man page is.
	set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/soinsu)
	configure_file(${PROJECT_SOURCE_DIR}/docs/changelog ${PROJECT_BINARY_DIR}/changelog @ONLY)
	add_custom_command(OUTPUT changelog.Debian.gz
		COMMAND ${GZIP_PROGRAM} -9nc ${PROJECT_BINARY_DIR}/changelog > changelog.Debian.gz
		DEPENDS ${PROJECT_BINARY_DIR}/changelog)
	add_custom_target(package_docs ALL DEPENDS changelog.Debian.gz)
	install(FILES ${PROJECT_BINARY_DIR}/changelog.Debian.gz DESTINATION ${doc_dir})
	install(FILES ${PROJECT_SOURCE_DIR}/docs/copyright DESTINATION ${doc_dir})
	# What lintian is told to leave unsaid, each with its reason.
	install(FILES ${PROJECT_SOURCE_DIR}/docs/lintian/soinsu DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides)
endif()

# The same commit packs into the same bytes, whatever the time zone, the
# umask and the file system.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(CPACK_SOINSU_PYTHON ${Python3_EXECUTABLE})
set(CPACK_SOINSU_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/normalize_modes.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/normalize_package.cmake)
configure_file(${CMAKE_CURRENT_LIST_DIR}/package_time.cmake.in ${PROJECT_BINARY_DIR}/package_time.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/package_time.cmake)

include(CPack)
