; The Windows installer of the QUELMARDA intro, made by Debian's makensis (scripts/windows-release):
;   makensis -DVERSION=1.0.0 -DSOURCE=<the release folder> -DOUTFILE=<setup.exe> installer.nsi
; It installs for the user alone, without an administrator's rights, into the user's own programs folder,
; with two Start-menu entries (the intro, and the sound setup asked for again) and an uninstaller listed
; among the installed apps. The player's game folder, %LOCALAPPDATA%\QUELMARDA, is the player's: the
; uninstaller leaves it.

Unicode true
; A 64-bit installer, as the programs are: Wine without its 32-bit half runs it too.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"

!define APP "QUELMARDA intro"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QUELMARDA intro"

Name "${APP}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\QUELMARDA"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

!insertmacro MUI_PAGE_LICENSE "${SOURCE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\quelmarda-intro.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Install"
  SetOutPath "$INSTDIR"
  File /r "${SOURCE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\QUELMARDA"
  CreateShortcut "$SMPROGRAMS\QUELMARDA\QUELMARDA intro.lnk" "$INSTDIR\quelmarda-intro.exe"
  CreateShortcut "$SMPROGRAMS\QUELMARDA\QUELMARDA sound setup.lnk" "$INSTDIR\quelmarda-intro.exe" "--setup"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "QUELMARDA"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\QUELMARDA\QUELMARDA intro.lnk"
  Delete "$SMPROGRAMS\QUELMARDA\QUELMARDA sound setup.lnk"
  RMDir "$SMPROGRAMS\QUELMARDA"
  RMDir /r "$INSTDIR\programs"
  RMDir /r "$INSTDIR\data"
  Delete "$INSTDIR\quelmarda-intro.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
