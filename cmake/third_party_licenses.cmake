# Writes OUT: the licence of every npm package bundled into the page's
# script, each under its name and version. Run with cmake -P, PACKAGES
# naming the node_modules folder.
set(text "The page's script bundles these packages, under their own licences.\n")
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
file(WRITE ${OUT} "${text}")
