; The station's Windows installer (NSIS 3, Unicode). Built by `make windows-installer`:
;   makensis -DVERSION=2.005 -DBIN=<folder of the three programs> -DICON=<the .ico>
;            -DOUT=<installer path> installer/orbel-vistrel.nsi
; It puts the station, its capture tool and the example client in Program Files, adds a
; Start-menu entry with the station's icon and an entry in "Apps and features", and writes an
; uninstaller that removes exactly what was installed. The user's settings (the registry key
; HKEY_CURRENT_USER\Software\Orbel Tandor) and stills (the Pictures folder, or wherever the
; settings send them) are the user's: neither the installer nor the uninstaller touches them.
; Silent use: `orbel-vistrel-setup.exe /S [/D=FOLDER]`, `uninstall.exe /S`.

Unicode true
; A 64-bit installer: the station is a 64-bit program, and a 64-bit Windows (or Wine) runs it
; without the 32-bit subsystem.
Target amd64-unicode
!ifndef VERSION
  !error "VERSION is not defined"
!endif
!ifndef BIN
  !error "BIN (the folder of the programs) is not defined"
!endif
!ifndef ICON
  !error "ICON is not defined"
!endif
!ifndef OUT
  !define OUT "orbel-vistrel-setup.exe"
!endif

!define PRODUCT "Orbel Vistrel"
!define PUBLISHER "Orbel Tandor"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\OrbelVistrel"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUT}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; A folder chosen at an earlier install is offered again.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Orbel Vistrel"
  SetOutPath "$INSTDIR"
  File "${BIN}\orbel-vistrel.exe"
  File "${BIN}\orbel-vistrel-capture.exe"
  File "${BIN}\vistrel-client.exe"
  File "${BIN}\orbel-framing-dlib.dll"
  File "${BIN}\shape_predictor_68_face_landmarks.dat"
  File "/oname=orbel-vistrel.ico" "${ICON}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\orbel-vistrel.exe" "" "$INSTDIR\orbel-vistrel.ico" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\orbel-vistrel.ico"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  ; Exactly what the installer put there; a file the user added to the folder keeps it.
  Delete "$INSTDIR\orbel-vistrel.exe"
  Delete "$INSTDIR\orbel-vistrel-capture.exe"
  Delete "$INSTDIR\vistrel-client.exe"
  Delete "$INSTDIR\orbel-framing-dlib.dll"
  Delete "$INSTDIR\shape_predictor_68_face_landmarks.dat"
  Delete "$INSTDIR\orbel-vistrel.ico"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
