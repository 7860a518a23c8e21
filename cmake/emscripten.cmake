# The WebAssembly build's toolchain: emscripten's own toolchain file,
# found from the EMSCRIPTEN variable (emscripten's folder, as emsdk's
# environment names it) or from emcc on PATH, whose real folder holds it,
# in Debian's package and in emsdk alike.
set(soinsu_emscripten_roots "")
if(DEFINED ENV{EMSCRIPTEN})
	list(APPEND soinsu_emscripten_roots "$ENV{EMSCRIPTEN}")
endif()
find_program(SOINSU_EMCC emcc)
if(SOINSU_EMCC)
	file(REAL_PATH "${SOINSU_EMCC}" soinsu_emcc_real)
	get_filename_component(soinsu_emcc_folder "${soinsu_emcc_real}" DIRECTORY)
	list(APPEND soinsu_emscripten_roots "${soinsu_emcc_folder}")
endif()
foreach(root IN LISTS soinsu_emscripten_roots)
	if(EXISTS "${root}/cmake/Modules/Platform/Emscripten.cmake")
		include("${root}/cmake/Modules/Platform/Emscripten.cmake")
		return()
	endif()
endforeach()
message(FATAL_ERROR "emscripten not found: put its emcc on PATH, or set EMSCRIPTEN to its folder "
	"(Debian: apt-get install emscripten; emsdk: source emsdk_env.sh)")
