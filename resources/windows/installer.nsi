; The setup program of Ostrix Editor for 64-bit Windows, built by
; scripts/build-windows.sh with makensis:
;   makensis -DVERSION=15.2 -DSTAGE=<folder of the zip's files> -DOUTFILE=<setup.exe> installer.nsi
; It installs ostrix-editor.exe, ostrixctl.exe, the icon, the readme and the
; windows' translations (locale\<language>\LC_MESSAGES\ostrix-editor.mo, where
; the program looks beside itself) into "Program Files\Ostrix Editor", adds the Start-menu shortcut, optionally a
; desktop shortcut and the folder on the system PATH, lets UDP in through the
; firewall for both programs, and registers the uninstaller.
; The program's settings (HKCU\Software\Ostrix Editor) are the user's: neither
; an installation over an older version nor the uninstaller touches them.
;
; Silent: setup.exe /S [/D=C:\Folder] [/ADDTOPATH] [/NODESKTOP]
;         "C:\Program Files\Ostrix Editor\uninstall.exe" /S
; (/D= must come last and unquoted, as for every NSIS setup program.)

!ifndef VERSION | STAGE | OUTFILE
  !error "makensis -DVERSION=x.y -DSTAGE=folder -DOUTFILE=file installer.nsi"
!endif

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!define PRODUCT "Ostrix Editor"
!define PUBLISHER "Ostrix"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\OstrixEditor"
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
; One inbound rule per program; its name tells the two apart in the firewall's list.
!define RULE_EDITOR "Ostrix Editor (UDP in)"
!define RULE_CTL "Ostrix Editor command line (UDP in)"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include Sections.nsh
!include WinMessages.nsh

!define MUI_ICON "${STAGE}\ostrix-editor.ico"
!define MUI_UNICON "${STAGE}\ostrix-editor.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\ostrix-editor.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The firewall: inbound UDP for one program, on every profile. An older
; rule of the same name goes first, so that reinstalling never doubles it.
!macro AllowUdpIn RULE EXE
  nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall delete rule name="${RULE}"'
  Pop $0
  nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall add rule name="${RULE}" dir=in action=allow protocol=UDP profile=private,domain,public program="$INSTDIR\${EXE}" enable=yes'
  Pop $0
  ${If} $0 != 0
    DetailPrint "The firewall rule $\"${RULE}$\" could not be added (netsh: $0)."
  ${EndIf}
!macroend

; One language's catalog of the windows' texts, and its removal.
!macro Catalog LANGUAGE
  SetOutPath "$INSTDIR\locale\${LANGUAGE}\LC_MESSAGES"
  File "${STAGE}\locale\${LANGUAGE}\LC_MESSAGES\ostrix-editor.mo"
!macroend
!macro un.Catalog LANGUAGE
  Delete "$INSTDIR\locale\${LANGUAGE}\LC_MESSAGES\ostrix-editor.mo"
  RMDir "$INSTDIR\locale\${LANGUAGE}\LC_MESSAGES"
  RMDir "$INSTDIR\locale\${LANGUAGE}"
!macroend

Section "Ostrix Editor (required)" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  SetOverwrite on
  File "${STAGE}\ostrix-editor.exe"
  File "${STAGE}\ostrixctl.exe"
  File "${STAGE}\ostrix-editor.ico"
  File "${STAGE}\README.txt"
  !insertmacro Catalog de
  !insertmacro Catalog fr
  !insertmacro Catalog es
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\ostrix-editor.exe"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\Read me.lnk" "$INSTDIR\README.txt"

  !insertmacro AllowUdpIn "${RULE_EDITOR}" "ostrix-editor.exe"
  !insertmacro AllowUdpIn "${RULE_CTL}" "ostrixctl.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ostrix-editor.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Desktop shortcut" SecDesktop
  SetShellVarContext all
  CreateShortCut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\ostrix-editor.exe"
SectionEnd

; Off unless ticked (or /ADDTOPATH): ostrixctl from any command prompt.
Section /o "Add the folder to the PATH (for ostrixctl)" SecPath
  ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
  ${WordAdd} "$0" ";" "+$INSTDIR" $1
  ; A PATH as long as NSIS strings may have been cut on reading it, and would
  ; be on writing it back: then it stays as it is.
  StrLen $2 $1
  IntOp $3 ${NSIS_MAX_STRLEN} - 1
  ${If} $2 < $3
    WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$1"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "AddedToPath" 1
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  ${Else}
    DetailPrint "The PATH is too long to change here; add $INSTDIR to it by hand."
  ${EndIf}
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "The program, ostrixctl, the readme, the Start-menu shortcut and the firewall rules."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} "A shortcut to Ostrix Editor on the desktop."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecPath} "Lets a command prompt find ostrixctl.exe."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  SetRegView 64
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ADDTOPATH" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecPath}
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/NODESKTOP" $R1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SecDesktop}
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall delete rule name="${RULE_EDITOR}"'
  Pop $0
  nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall delete rule name="${RULE_CTL}"'
  Pop $0

  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "AddedToPath"
  ${If} $0 = 1
    ReadRegStr $1 HKLM "${ENVIRONMENT_KEY}" "Path"
    StrLen $2 $1
    IntOp $3 ${NSIS_MAX_STRLEN} - 1
    ${If} $2 < $3
      ${un.WordAdd} "$1" ";" "-$INSTDIR" $1
      WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$1"
      SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
    ${EndIf}
  ${EndIf}

  SetShellVarContext all
  Delete "$DESKTOP\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Read me.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"

  Delete "$INSTDIR\ostrix-editor.exe"
  Delete "$INSTDIR\ostrixctl.exe"
  Delete "$INSTDIR\ostrix-editor.ico"
  Delete "$INSTDIR\README.txt"
  !insertmacro un.Catalog de
  !insertmacro un.Catalog fr
  !insertmacro un.Catalog es
  RMDir "$INSTDIR\locale"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
