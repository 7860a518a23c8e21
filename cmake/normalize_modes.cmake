# Gives a tree to be packed fixed modes, whatever the builder's umask:
# 755 to every directory, so that a package unpacked by root can be read
# and run by every user.
#
# Run by cpack once the files are staged, before it packs them: CPack
# makes the staging directories itself, or the install step does, either
# way with the umask's modes, and a Debian package keeps them; the files
# keep the modes the install rules gave them. Or as
# cmake -DTREE=DIR -P normalize_modes.cmake, which gives every file 644
# too: the npm package's tree, whose files are copies that keep the modes
# of the clone, and whose command npm makes executable where it links it.
set(directories OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(DEFINED TREE)
	file(CHMOD_RECURSE "${TREE}" DIRECTORY_PERMISSIONS ${directories}
		FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
else()
	file(CHMOD_RECURSE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" DIRECTORY_PERMISSIONS ${directories})
endif()
