; The installer of Tessaro Offline for Windows, made by tools/windows/package with makensis, which
; passes VERSION, OUTFILE, FILES (the files to install, as NSIS lines) and UNINSTALL_FILES (the lines
; that remove them again).
;
; It installs for the current user without administrator rights (into the user's own programs
; folder; /D= chooses another), adds the Start-menu entry "Tessaro Offline", offers the program in
; "Open with" for .csv, .vcf, .xls and .xlsx files without taking over their default program, and
; registers an uninstaller that removes exactly what was installed. /S installs silently.
; A 64-bit installer, as the programs are: it runs wherever they do (and under a 64-bit-only wine).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define NAME "Tessaro Offline"
!define PROGID_TABLE "TessaroOffline.Table"
!define PROGID_CARDS "TessaroOffline.Cards"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TessaroOffline"
!define APP_KEY "Software\Classes\Applications\tessaro-offline.exe"

Name "${NAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${NAME}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${NAME} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Установка ${NAME}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "Tessaro"
VIAddVersionKey "LegalCopyright" "Tessaro"

!include "MUI2.nsh"
!define MUI_FINISHPAGE_RUN "$INSTDIR\tessaro-offline.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

; "Open with": a ProgID of the program's own for each kind of file, named in the extension's
; OpenWithProgids (which lists choices and leaves the default alone).
!macro OpenWith EXT PROGID
  WriteRegStr HKCU "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}" ""
  WriteRegStr HKCU "${APP_KEY}\SupportedTypes" "${EXT}" ""
!macroend
!macro ProgId PROGID DESCRIPTION
  WriteRegStr HKCU "Software\Classes\${PROGID}" "" "${DESCRIPTION}"
  WriteRegStr HKCU "Software\Classes\${PROGID}\DefaultIcon" "" '"$INSTDIR\tessaro-offline.exe",0'
  WriteRegStr HKCU "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\tessaro-offline.exe" "%1"'
!macroend
!macro NoOpenWith EXT PROGID
  DeleteRegValue HKCU "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKCU "Software\Classes\${EXT}\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "Software\Classes\${EXT}"
!macroend

Section "Install"
  SetShellVarContext current
  !include "${FILES}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\tessaro-offline.exe"

  !insertmacro ProgId "${PROGID_TABLE}" "Таблица контактов"
  !insertmacro ProgId "${PROGID_CARDS}" "Карточки контактов"
  WriteRegStr HKCU "${APP_KEY}" "FriendlyAppName" "${NAME}"
  WriteRegStr HKCU "${APP_KEY}\shell\open\command" "" '"$INSTDIR\tessaro-offline.exe" "%1"'
  !insertmacro OpenWith ".csv" "${PROGID_TABLE}"
  !insertmacro OpenWith ".xls" "${PROGID_TABLE}"
  !insertmacro OpenWith ".xlsx" "${PROGID_TABLE}"
  !insertmacro OpenWith ".vcf" "${PROGID_CARDS}"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Tessaro"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\tessaro-offline.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  !include "${UNINSTALL_FILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${NAME}.lnk"
  !insertmacro NoOpenWith ".csv" "${PROGID_TABLE}"
  !insertmacro NoOpenWith ".xls" "${PROGID_TABLE}"
  !insertmacro NoOpenWith ".xlsx" "${PROGID_TABLE}"
  !insertmacro NoOpenWith ".vcf" "${PROGID_CARDS}"
  DeleteRegKey HKCU "Software\Classes\${PROGID_TABLE}"
  DeleteRegKey HKCU "Software\Classes\${PROGID_CARDS}"
  DeleteRegKey HKCU "${APP_KEY}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
