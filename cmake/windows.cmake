# What the cross build for Windows adds at the end of the top-level CMakeLists.txt.

# The libraries' DLLs beside the programs, where Windows (and Wine) look for them first, so that the
# build's bin/ runs as it stands.
file(GLOB QM_WINDOWS_DLLS ${QM_WINDOWS_LIBRARIES}/bin/*.dll)
file(COPY ${QM_WINDOWS_DLLS} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})

# Every program's manifest (windows/program.manifest says what it asks for).
enable_language(RC)
set(QM_WINDOWS_MANIFEST ${CMAKE_SOURCE_DIR}/windows/program.manifest)
configure_file(${CMAKE_SOURCE_DIR}/windows/program.rc.in ${CMAKE_BINARY_DIR}/program.rc @ONLY)
foreach(program logoshow titleshow soundsetup modrender quelmarda-intro quelmarda-intro-installed)
  target_sources(${program} PRIVATE ${CMAKE_BINARY_DIR}/program.rc)
endforeach()
set_source_files_properties(${CMAKE_BINARY_DIR}/program.rc PROPERTIES OBJECT_DEPENDS ${QM_WINDOWS_MANIFEST})

# The release (scripts/build-windows --release zips it): unzipped anywhere, the launcher at the top runs the
# intro in the player's own folder; the programs with the DLLs they need, and the sample set, beside it.
install(TARGETS logoshow titleshow soundsetup RUNTIME DESTINATION ${QM_PROGRAM_DIR})
install(FILES ${QM_WINDOWS_DLLS} DESTINATION ${QM_PROGRAM_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/windows/README.txt DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
