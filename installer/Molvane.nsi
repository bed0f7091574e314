; Molvane Setup: installs Molvane for everyone on this computer and does what Molvane needs
; before its first start: the settings key, with the rights the users who run Molvane need, and
; the installing user's first library. Made by the cross build's "installer" target
; (installer/CMakeLists.txt), which passes in the files and the version block:
;   OUT_FILE, SETUP_NAME (its name), PROGRAM, HELP_FILE, DUTY_TOOL, ICON, SIDE_PICTURE and
;   HEADER_PICTURE (the wizard's pictures),
;   FILE_VERSION (a.b.c.d, the project's version), VERSION_TEXT (a.b),
;   COMPANY, PRODUCT, PRODUCT_VERSION (the texts of the program's version block),
;   and for a signed release SIGN_COMMAND
;
; Silent: Molvane-<version>-Setup.exe /S [/D=<folder>]   (/D= last, without quotes)
; A run that stops changes nothing and ends with one of these exit codes (NSIS's own are 1, the
; user cancelled, and 2, stopped):
!define EXIT_MOLVANE_RUNNING 10
!define EXIT_BAD_FOLDER      11
!define EXIT_UNWRITABLE      12
!define EXIT_SETUP_RUNNING   13
!define EXIT_SETTINGS_KEY    14
!define EXIT_LIBRARIES       15
!define EXIT_NOT_ADMIN       16

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
; The files carry no dates of their own, so that the same programs make the same installer.
SetDateSave off
RequestExecutionLevel admin
ManifestSupportedOS all

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define SETTINGS_KEY  "Software\Zarnet\Molvane"
!define MAKER_KEY     "Software\Zarnet"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Molvane"
!define UNINSTALLER   "Uninstall.exe"
!define SHORTCUT      "$SMPROGRAMS\Molvane.lnk"
; One Molvane Setup, or its uninstaller, at a time on this computer.
!define SETUP_MUTEX   "Global\Zarnet.Molvane.Setup"
; HKEY_LOCAL_MACHINE as a 64-bit process hands it to advapi32: sign-extended.
!define HKLM_HANDLE   -2147483646
; KEY_READ and KEY_ALL_ACCESS, each with KEY_WOW64_64KEY: the 64-bit view, which Molvane uses.
!define KEY_READ_64   0x20119
!define KEY_ALL_64    0xF013F
!define REG_CREATED_NEW_KEY 1
!define DACL_SECURITY_INFORMATION 4
!define SDDL_REVISION_1 1
; The settings key's access list: SYSTEM and Administrators keep full control; the built-in
; Users group, named by its SID (which no translation changes), may read the key and query and
; set its values: KEY_READ | KEY_SET_VALUE.
!define SETTINGS_KEY_SDDL "D:(A;CI;KA;;;S-1-5-18)(A;CI;KA;;;S-1-5-32-544)(A;CI;0x2001b;;;S-1-5-32-545)"

; A signed release (SIGN_COMMAND, a command that signs the file it is given in place): the
; uninstaller is signed as it is made, before it is packed, and the installer once it is whole.
!ifdef SIGN_COMMAND
  !uninstfinalize '"${SIGN_COMMAND}" "%1"' = 0
  !finalize '"${SIGN_COMMAND}" "%1"' = 0
!endif

Name "${PRODUCT}"
Caption "${PRODUCT} Setup"
UninstallCaption "${PRODUCT} Uninstall"
OutFile "${OUT_FILE}"
InstallDir "$PROGRAMFILES64\Zarnet\Molvane"
; A second install goes where the first one went.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show
BrandingText "${COMPANY} ${PRODUCT} ${VERSION_TEXT}"

; The program's version block has no "LegalCopyright", so the installer's has none either.
!pragma warning disable 9100
VIProductVersion "${FILE_VERSION}"
VIFileVersion "${FILE_VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${FILE_VERSION}"
VIAddVersionKey /LANG=1033 "InternalName" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "OriginalFilename" "${SETUP_NAME}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${PRODUCT_VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; Our own pictures (res/gen draws them from the application's art) in place of NSIS's.
!define MUI_HEADERIMAGE
!define MUI_HEADERIMAGE_RIGHT
!define MUI_HEADERIMAGE_BITMAP "${HEADER_PICTURE}"
!define MUI_HEADERIMAGE_UNBITMAP "${HEADER_PICTURE}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${SIDE_PICTURE}"

!define MUI_DIRECTORYPAGE_TEXT_TOP "Molvane will be installed for everyone who uses this computer. Your iTunes folder is left as it is; Molvane keeps its libraries beside it, in the Molvane folder of your music folder."
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; Ticked at first; a silent install shows no pages and starts nothing.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Run Molvane"
!define MUI_FINISHPAGE_RUN_FUNCTION RunMolvane
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "Molvane will be removed: the program, its help, its Start menu shortcut and its settings. Your iTunes folder and your Molvane libraries (the Molvane folder in your music folder) are kept as they are; nothing in them is deleted or changed."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Var SetupMutex
Var SettingsKey       ; the settings key's handle while the install sets it up
Var SettingsKeyIsNew  ; 1 when this run made it, so that a failure removes it again
Var MakerKeyIsNew

; ---------------------------------------------------------------------------------------------
; Checks shared by the installer and the uninstaller.

!macro StopWith CODE TEXT STOP
  MessageBox MB_OK|MB_ICONSTOP "${TEXT}" /SD IDOK
  SetErrorLevel ${CODE}
  ${STOP}
!macroend

!macro TakeSetupMutex
  System::Call 'kernel32::CreateMutexW(p 0, i 0, w "${SETUP_MUTEX}") p .r0 ?e'
  Pop $1
  StrCpy $SetupMutex $0 ; held until the run ends
  ${If} $1 = 183 ; ERROR_ALREADY_EXISTS
    !insertmacro StopWith ${EXIT_SETUP_RUNNING} "Molvane Setup is already running. Let it finish, then try again." Quit
  ${EndIf}
!macroend

!macro RequireAdministrator
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    !insertmacro StopWith ${EXIT_NOT_ADMIN} "Molvane Setup must run as an administrator. Start it again and allow it to make changes to this computer." Quit
  ${EndIf}
!macroend

; molvane-setup.exe, built from Molvane's own code, answers what the installer must agree on
; with the program.
!macro UnpackDutyTool
  InitPluginsDir
  File "/oname=$PLUGINSDIR\molvane-setup.exe" "${DUTY_TOOL}"
!macroend

; Asks until Molvane is closed; a silent run, or the user's Cancel, stops with an exit code.
!macro WaitForMolvaneClosed STOP
  ${Do}
    nsExec::Exec '"$PLUGINSDIR\molvane-setup.exe" running'
    Pop $0
    ${If} $0 != 0
      ${Break}
    ${EndIf}
    ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Molvane is running. Close Molvane, then click Retry." /SD IDCANCEL IDRETRY`
      SetErrorLevel ${EXIT_MOLVANE_RUNNING}
      ${STOP}
    ${EndIf}
  ${Loop}
!macroend

; Checks that the folder is a full path that can be written; molvane-setup makes nothing that it
; does not remove again. Leaves the exit code in $0 (0, 3 not a path, 4 not writable) and the
; reason in $1.
!macro CheckTarget FOLDER
  nsExec::ExecToStack '"$PLUGINSDIR\molvane-setup.exe" target "${FOLDER}"'
  Pop $0
  Pop $1
!macroend

!macro StopForTarget FOLDER STOP
  ${If} $0 == 3
    !insertmacro StopWith ${EXIT_BAD_FOLDER} "Molvane cannot be installed in $\"${FOLDER}$\": $1" ${STOP}
  ${ElseIf} $0 != 0
    !insertmacro StopWith ${EXIT_UNWRITABLE} "Molvane cannot be installed in $\"${FOLDER}$\": $1" ${STOP}
  ${EndIf}
!macroend

; ---------------------------------------------------------------------------------------------
; The installer.

Function .onInit
  SetRegView 64
  SetShellVarContext all
  !insertmacro TakeSetupMutex
  !insertmacro RequireAdministrator
  !insertmacro UnpackDutyTool
  Call CheckFolderOnCommandLine
  !insertmacro WaitForMolvaneClosed Quit
FunctionEnd

; NSIS falls back to the default folder when the folder given with /D= is not one it can use;
; the user asked for that folder, so a folder that cannot be used stops the run instead. NSIS
; takes everything after the first " /D=" of the command line.
Function CheckFolderOnCommandLine
  System::Call 'kernel32::GetCommandLineW() w .r0'
  StrLen $2 $0
  StrCpy $1 0
  ${Do}
    ${If} $1 >= $2
      Return
    ${EndIf}
    StrCpy $3 $0 4 $1
    ${If} $3 S== " /D="
      ${Break}
    ${EndIf}
    IntOp $1 $1 + 1
  ${Loop}
  IntOp $1 $1 + 4
  StrCpy $3 $0 "" $1
  !insertmacro CheckTarget $3
  !insertmacro StopForTarget $3 Quit
  StrCpy $INSTDIR $3
FunctionEnd

Function DirectoryLeave
  !insertmacro CheckTarget $INSTDIR
  ${If} $0 != 0
    MessageBox MB_OK|MB_ICONEXCLAMATION "Molvane cannot be installed in $\"$INSTDIR$\": $1$\r$\nChoose another folder."
    Abort ; stays on the page
  ${EndIf}
FunctionEnd

; Molvane runs with the user's own rights, never the installer's: molvane-setup has the desktop's
; shell start it, as the user who is signed in.
Function RunMolvane
  nsExec::ExecToStack '"$PLUGINSDIR\molvane-setup.exe" start "$INSTDIR\Molvane.exe"'
  Pop $0
  Pop $1
  ${If} $0 != 0
    MessageBox MB_OK|MB_ICONINFORMATION "$1"
  ${EndIf}
FunctionEnd

; Removes the settings key and the maker's key when this run made them.
Function UndoSettingsKey
  ${If} $SettingsKey != ""
  ${AndIf} $SettingsKey != 0
    System::Call 'advapi32::RegCloseKey(p $SettingsKey)'
  ${EndIf}
  StrCpy $SettingsKey ""
  ${If} $SettingsKeyIsNew == 1
    DeleteRegKey HKLM "${SETTINGS_KEY}"
  ${EndIf}
  ${If} $MakerKeyIsNew == 1
    DeleteRegKey /ifempty HKLM "${MAKER_KEY}"
  ${EndIf}
FunctionEnd

!macro StopForSettingsKey TEXT
  Call UndoSettingsKey
  !insertmacro StopWith ${EXIT_SETTINGS_KEY} "${TEXT}" Abort
!macroend

; Makes the settings key (or opens the one there) and gives the Users group the right to query
; and set its values. On failure nothing this run made is left.
Function MakeSettingsKey
  StrCpy $SettingsKey ""
  StrCpy $SettingsKeyIsNew 0
  System::Call 'advapi32::RegOpenKeyExW(p ${HKLM_HANDLE}, w "${MAKER_KEY}", i 0, i ${KEY_READ_64}, *p .r1) i .r0'
  ${If} $0 = 0
    StrCpy $MakerKeyIsNew 0
    System::Call 'advapi32::RegCloseKey(p r1)'
  ${Else}
    StrCpy $MakerKeyIsNew 1
  ${EndIf}

  System::Call 'advapi32::RegCreateKeyExW(p ${HKLM_HANDLE}, w "${SETTINGS_KEY}", i 0, p 0, i 0, i ${KEY_ALL_64}, p 0, *p .r1, *i .r2) i .r0'
  ${If} $0 <> 0
    !insertmacro StopForSettingsKey "Molvane Setup could not make the settings key HKEY_LOCAL_MACHINE\${SETTINGS_KEY} (error $0). Nothing was installed."
  ${EndIf}
  StrCpy $SettingsKey $1
  ${If} $2 = ${REG_CREATED_NEW_KEY}
    StrCpy $SettingsKeyIsNew 1
  ${EndIf}
  DetailPrint "Settings key: HKEY_LOCAL_MACHINE\${SETTINGS_KEY}"

  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "${SETTINGS_KEY_SDDL}", i ${SDDL_REVISION_1}, *p .r3, p 0) i .r0 ?e'
  Pop $4
  ${If} $0 = 0
    !insertmacro StopForSettingsKey "Molvane Setup could not give the users of this computer the right to change Molvane's settings (error $4). Nothing was installed."
  ${EndIf}
  System::Call 'advapi32::RegSetKeySecurity(p $SettingsKey, i ${DACL_SECURITY_INFORMATION}, p r3) i .r0'
  System::Call 'kernel32::LocalFree(p r3)'
  ${If} $0 <> 0
    !insertmacro StopForSettingsKey "Molvane Setup could not give the users of this computer the right to change Molvane's settings (error $0). Nothing was installed."
  ${EndIf}
  DetailPrint "Users may query and set the settings' values"
FunctionEnd

; Writes a setting only when it is missing, so that a second install keeps the user's settings.
!macro SettingMissing NAME
  System::Call 'advapi32::RegQueryValueExW(p $SettingsKey, w "${NAME}", p 0, p 0, p 0, p 0) i .r0'
!macroend

!macro WriteMissingDword NAME VALUE
  !insertmacro SettingMissing "${NAME}"
  ${If} $0 <> 0
    ClearErrors
    WriteRegDWORD HKLM "${SETTINGS_KEY}" "${NAME}" ${VALUE}
    ${If} ${Errors}
      !insertmacro StopForSettingsKey "Molvane Setup could not write the setting $\"${NAME}$\". Nothing was installed."
    ${EndIf}
    DetailPrint "Setting $\"${NAME}$\" = ${VALUE}"
  ${Else}
    DetailPrint "Setting $\"${NAME}$\" kept"
  ${EndIf}
!macroend

Function WriteMissingSettings
  !insertmacro SettingMissing "Library Name"
  ${If} $0 <> 0
    ClearErrors
    WriteRegStr HKLM "${SETTINGS_KEY}" "Library Name" "Lib 1"
    ${If} ${Errors}
      !insertmacro StopForSettingsKey "Molvane Setup could not write the setting $\"Library Name$\". Nothing was installed."
    ${EndIf}
    DetailPrint "Setting $\"Library Name$\" = Lib 1"
  ${Else}
    DetailPrint "Setting $\"Library Name$\" kept"
  ${EndIf}
  !insertmacro WriteMissingDword "First Use" 0
  !insertmacro WriteMissingDword "Overwrite Library" 1
  !insertmacro WriteMissingDword "Copy Content" 0
FunctionEnd

Section "Molvane"
  SetRegView 64
  SetShellVarContext all
  ; Time has passed since the first look: look again before changing anything.
  !insertmacro WaitForMolvaneClosed Abort
  !insertmacro CheckTarget $INSTDIR
  !insertmacro StopForTarget $INSTDIR Abort

  Call MakeSettingsKey
  Call WriteMissingSettings

  ; The installing user's libraries root and first library, where Molvane looks for them.
  nsExec::ExecToStack '"$PLUGINSDIR\molvane-setup.exe" libraries'
  Pop $0
  Pop $1
  ${If} $0 != 0
    Call UndoSettingsKey
    !insertmacro StopWith ${EXIT_LIBRARIES} "Molvane Setup could not make your first library's folder. $1 Nothing was installed." Abort
  ${EndIf}
  DetailPrint "First library: $1"
  System::Call 'advapi32::RegCloseKey(p $SettingsKey)'
  StrCpy $SettingsKey ""

  SetOutPath "$INSTDIR"
  File "/oname=Molvane.exe" "${PROGRAM}"
  File "/oname=Molvane Help.chm" "${HELP_FILE}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\Molvane.exe" "" "$INSTDIR\Molvane.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${FILE_VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Molvane.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; ---------------------------------------------------------------------------------------------
; The uninstaller. It removes what the installer put in place and never looks into the music
; folder: the iTunes folder and every library stay as they are.

Function un.onInit
  SetRegView 64
  SetShellVarContext all
  !insertmacro TakeSetupMutex
  !insertmacro RequireAdministrator
  !insertmacro UnpackDutyTool
  !insertmacro WaitForMolvaneClosed Quit
FunctionEnd

Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  !insertmacro WaitForMolvaneClosed Abort
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\Molvane.exe"
  Delete "$INSTDIR\Molvane Help.chm"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  ; The maker's folder goes only when it is the default one and nothing else is in it.
  ${If} "$INSTDIR" == "$PROGRAMFILES64\Zarnet\Molvane"
    RMDir "$PROGRAMFILES64\Zarnet"
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKLM "${MAKER_KEY}"
SectionEnd
