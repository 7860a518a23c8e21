# The web page: the program's soinsu.js (its wasm inside), the page's own
# script and line editor bundled by esbuild with xterm.js and its fit addon,
# the terminal's style sheet, the font, and the licences, all in page/ of the build
# tree; the npm packages are those of web/package-lock.json, installed by
# npm ci. The page loads nothing from another host.
#
# The page alone needs npm, fonttools and the Noto CJK font: without them
# soinsu.js, the program under node, is still built and tested, and the
# page is left out, unless SOINSU_REQUIRE_PAGE (the package-web preset) or
# SOINSU_REQUIRE_TEST_TOOLS says it must be there.

option(SOINSU_REQUIRE_PAGE "Fail the configuration when the web page cannot be built" OFF)
find_program(NPM_PROGRAM npm)
find_program(PYFTSUBSET_PROGRAM pyftsubset)
# Debian's, Fedora's and Arch's folders for the font and its licence.
find_file(NOTO_CJK_COLLECTION NotoSansCJK-Regular.ttc
	PATHS /usr/share/fonts /usr/local/share/fonts
	PATH_SUFFIXES opentype/noto noto-cjk google-noto-cjk opentype/noto-cjk NO_CMAKE_FIND_ROOT_PATH)
find_file(NOTO_CJK_COPYRIGHT NAMES copyright LICENSE
	PATHS /usr/share/doc/fonts-noto-cjk /usr/share/licenses/google-noto-sans-cjk-fonts
	/usr/share/licenses/noto-fonts-cjk NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
set(SOINSU_WEB_PAGE ON)
set(missing_for_page "")
foreach(needed IN ITEMS NPM_PROGRAM PYFTSUBSET_PROGRAM NOTO_CJK_COLLECTION NOTO_CJK_COPYRIGHT)
	if(NOT ${needed})
		set(SOINSU_WEB_PAGE OFF)
		set(missing_for_page "${missing_for_page} ${needed}")
	endif()
endforeach()
if(NOT SOINSU_WEB_PAGE)
	set(why "the web page needs${missing_for_page} (Debian: npm fonttools python3-brotli fonts-noto-cjk)")
	if(SOINSU_REQUIRE_PAGE OR SOINSU_REQUIRE_TEST_TOOLS)
		message(FATAL_ERROR "${why}")
	endif()
	message(STATUS "${why}: the page and its browser test left out; soinsu.js is built")
	return()
endif()

set(page ${PROJECT_BINARY_DIR}/page)
set(packages ${PROJECT_BINARY_DIR}/page-packages)
set(web ${PROJECT_SOURCE_DIR}/web)

add_custom_command(OUTPUT ${packages}/node_modules/.package-lock.json
	COMMAND ${CMAKE_COMMAND} -E make_directory ${packages}
	COMMAND ${CMAKE_COMMAND} -E copy ${web}/package.json ${web}/package-lock.json ${packages}
	COMMAND ${NPM_PROGRAM} ci --ignore-scripts --no-audit --no-fund --loglevel=error
	WORKING_DIRECTORY ${packages}
	DEPENDS ${web}/package.json ${web}/package-lock.json
	COMMENT "Installing the page's npm packages")

add_custom_command(OUTPUT ${page}/page.js
	COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${packages}/node_modules
		${packages}/node_modules/.bin/esbuild ${web}/page.js --bundle --minify --format=iife
		--target=es2020 --outfile=${page}/page.js --log-level=warning
	DEPENDS ${web}/page.js ${web}/line_editor.js ${packages}/node_modules/.package-lock.json
	COMMENT "Bundling the page's script")

# The page's font: a subset of Debian's Noto Sans Mono CJK JP for what the
# program and the page write, made from the program's own output under
# node and from the page's files.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(font_licence ${PROJECT_BINARY_DIR}/font-licence.txt)
set(page_texts ${web}/index.html ${web}/page.js ${web}/line_editor.js)
add_custom_command(OUTPUT ${page}/font.css ${font_licence}
	COMMAND ${CMAKE_COMMAND} -E make_directory ${page}
	COMMAND ${Python3_EXECUTABLE} ${web}/font_subset.py ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:soinsu>
		${PYFTSUBSET_PROGRAM} ${NOTO_CJK_COLLECTION} ${NOTO_CJK_COPYRIGHT} ${page}/font.css ${font_licence}
		${page_texts}
	DEPENDS ${web}/font_subset.py ${page_texts} soinsu
	COMMENT "Making the page's font")

set(third_party ${page}/THIRD-PARTY-LICENSES.txt)
add_custom_command(OUTPUT ${third_party}
	COMMAND ${CMAKE_COMMAND} -DPACKAGES=${packages}/node_modules -DFONT_LICENCE=${font_licence} -DOUT=${third_party}
		-P ${PROJECT_SOURCE_DIR}/cmake/third_party_licenses.cmake
	DEPENDS ${packages}/node_modules/.package-lock.json ${font_licence}
		${PROJECT_SOURCE_DIR}/cmake/third_party_licenses.cmake)

# The page, its version the project's.
configure_file(${web}/index.html ${page}/index.html @ONLY)
add_custom_command(OUTPUT ${page}/xterm.css ${page}/LICENSE.txt ${page}/soinsu.js
	COMMAND ${CMAKE_COMMAND} -E copy ${packages}/node_modules/@xterm/xterm/css/xterm.css ${page}/xterm.css
	COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${page}/LICENSE.txt
	COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:soinsu> ${page}/soinsu.js
	DEPENDS ${packages}/node_modules/.package-lock.json ${PROJECT_SOURCE_DIR}/LICENSE soinsu)

add_custom_target(web_page ALL DEPENDS ${page}/page.js ${page}/soinsu.js ${page}/font.css ${third_party})

# The README's picture of the page, remade from the real page whenever it
# changes: cmake --build --preset web --target screenshot.
find_program(SCREENSHOT_CHROMIUM chromium)
if(SCREENSHOT_CHROMIUM)
	add_custom_target(screenshot
		COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${packages}/node_modules
			${CMAKE_CROSSCOMPILING_EMULATOR} ${web}/screenshot.js ${page} ${SCREENSHOT_CHROMIUM} ${PROJECT_SOURCE_DIR}/docs/screenshot.png
		DEPENDS web_page ${web}/screenshot.js
		COMMENT "Remaking docs/screenshot.png from the page")
endif()
install(DIRECTORY ${page}/ DESTINATION .)
