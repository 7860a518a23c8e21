# Writes OUT: the licence of every npm package bundled into the page's
# script, each under its name and version, and the font's. Run with
# cmake -P, PACKAGES naming the node_modules folder and FONT_LICENCE the
# font's licence.
set(text "The page bundles these packages and this font, under their own licences.\n")
foreach(package @xterm/xterm @xterm/addon-fit)
	file(READ ${PACKAGES}/${package}/package.json manifest)
	string(JSON version GET "${manifest}" version)
	string(JSON licence GET "${manifest}" license)
	file(GLOB licence_files ${PACKAGES}/${package}/LICENSE*)
	if(NOT licence_files)
		message(FATAL_ERROR "${package} carries no LICENSE file")
	endif()
	list(GET licence_files 0 licence_file)
	file(READ ${licence_file} licence_text)
	string(APPEND text "\n==== ${package} ${version} (${licence})\n\n${licence_text}")
endforeach()
file(READ ${FONT_LICENCE} font_licence)
string(APPEND text "\n${font_licence}")
file(WRITE ${OUT} "${text}")
