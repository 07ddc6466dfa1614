# Runs at install time (install(CODE) includes it), when CMAKE_INSTALL_PREFIX is the prefix installed to:
# writes the menu entry and the man page with the installed launcher's and sample set's full paths.
set(QM_LAUNCHER_PATH "${CMAKE_INSTALL_PREFIX}/${QM_LAUNCHER_DIR}/quelmarda-intro")
set(QM_SAMPLE_PATH "${CMAKE_INSTALL_PREFIX}/${QM_SAMPLE_DIR}")
# A path with a space or another reserved character is quoted, as the desktop entry's Exec key wants it:
# inside the quotes ", `, $ and \ take a backslash, and the file's own string escape doubles each backslash.
set(QM_LAUNCHER_EXEC "${QM_LAUNCHER_PATH}")
if(QM_LAUNCHER_EXEC MATCHES "[^-A-Za-z0-9_.,+/:=@%~]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" QM_LAUNCHER_EXEC "${QM_LAUNCHER_EXEC}")
  string(REPLACE "\\" "\\\\" QM_LAUNCHER_EXEC "${QM_LAUNCHER_EXEC}")
  set(QM_LAUNCHER_EXEC "\"${QM_LAUNCHER_EXEC}\"")
endif()
configure_file(${QM_DIST_SOURCE}/${QM_APP_ID}.desktop.in ${QM_INSTALLED}/${QM_APP_ID}.desktop @ONLY)
configure_file(${QM_DIST_SOURCE}/quelmarda-intro.6.in ${QM_INSTALLED}/quelmarda-intro.6 @ONLY)
