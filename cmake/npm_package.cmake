# The npm package, soinsu-VERSION.0.tgz in the build tree: the
# WebAssembly program as a command for any machine with node (npm install
# -g soinsu-VERSION.0.tgz), with the READMEs and the picture they show,
# the man pages and the licence. It has no dependencies and no install scripts, so an install
# fetches nothing. npm pack gives every file the same fixed time stamp,
# and takes each one's mode as it finds it, so the modes are fixed first.

find_program(NPM_FOR_PACKAGE npm)
if(NOT NPM_FOR_PACKAGE)
	message(STATUS "npm not found: the npm package left out")
	return()
endif()
set(npm_tree ${PROJECT_BINARY_DIR}/npm)
set(npm_tarball ${PROJECT_BINARY_DIR}/soinsu-${PROJECT_VERSION}.0.tgz)
configure_file(${PROJECT_SOURCE_DIR}/web/npm/package.json.in ${npm_tree}/package.json @ONLY)
add_custom_command(OUTPUT ${npm_tarball}
	COMMAND ${CMAKE_COMMAND} -E make_directory ${npm_tree}/bin ${npm_tree}/man/ja ${npm_tree}/docs
	COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/screenshot.png ${npm_tree}/docs/screenshot.png
	COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:soinsu> ${npm_tree}/soinsu.js
	COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/npm/soinsu.js ${npm_tree}/bin/soinsu.js
	COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_BINARY_DIR}/man/soinsu.1 ${npm_tree}/man/soinsu.1
	COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_BINARY_DIR}/man/ja/soinsu.1 ${npm_tree}/man/ja/soinsu.1
	COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/README.ja.md
		${PROJECT_SOURCE_DIR}/LICENSE ${npm_tree}
	COMMAND ${CMAKE_COMMAND} -DTREE=${npm_tree} -P ${PROJECT_SOURCE_DIR}/cmake/normalize_modes.cmake
	COMMAND ${NPM_FOR_PACKAGE} pack --pack-destination ${PROJECT_BINARY_DIR} --loglevel=error > /dev/null
	WORKING_DIRECTORY ${npm_tree}
	DEPENDS soinsu ${npm_tree}/package.json ${PROJECT_SOURCE_DIR}/web/npm/soinsu.js
		${PROJECT_BINARY_DIR}/man/soinsu.1 ${PROJECT_BINARY_DIR}/man/ja/soinsu.1
		${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/README.ja.md ${PROJECT_SOURCE_DIR}/LICENSE
		${PROJECT_SOURCE_DIR}/docs/screenshot.png
	COMMENT "Packing the npm package")
add_custom_target(npm_package ALL DEPENDS ${npm_tarball})
