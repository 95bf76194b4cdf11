; Jex setup: jex.dll (both widths on 64-bit Windows, the 32-bit one alone on 32-bit Windows),
; the tour page and the bookmarks folder, registered for the current user; with /ALLUSERS
; from an elevated prompt, registered machine-wide. The uninstaller keeps the bookmarks
; unless asked (/DELETEBOOKMARKS, or Yes to its question).
;   makensis -DVERSION=... -DVERSION_QUAD=... -DCLASS_ID={...} -DMODULE32=jex.dll -DMODULE64=jex64.dll
;            -DTOUR=index.html -DOUTFILE=jex-setup.exe jex.nsi
; The build passes the project's version and class id (installer/CMakeLists.txt).
!macro RequireDefine NAME
  !ifndef ${NAME}
    !error "${NAME} must be defined: makensis -D${NAME}=..."
  !endif
!macroend
!insertmacro RequireDefine VERSION
!insertmacro RequireDefine VERSION_QUAD
!insertmacro RequireDefine CLASS_ID
!insertmacro RequireDefine MODULE32
!insertmacro RequireDefine MODULE64
!insertmacro RequireDefine TOUR
!insertmacro RequireDefine OUTFILE

Unicode true
SetCompressor /SOLID lzma
; Per-user installs must not ask for elevation; machine-wide ones are started elevated.
RequestExecutionLevel user

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include x64.nsh

!define JEX_KEY "SOFTWARE\Jex"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Jex"
!define APPROVED_KEY "SOFTWARE\Microsoft\Windows\CurrentVersion\Shell Extensions\Approved"
!define RUNONCE_KEY "Software\Microsoft\Windows\CurrentVersion\RunOnce"
!define ERROR_ELEVATION_REQUIRED 740
!define USER_SCOPE_OPTIONS "/n /i:user"

Name "Jex"
OutFile "${OUTFILE}"
BrandingText "Jex ${VERSION}"
VIProductVersion "${VERSION_QUAD}"
VIAddVersionKey "ProductName" "Jex"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Jex setup"
VIAddVersionKey "LegalCopyright" "Copyright (C) the Jex authors"

Var AllUsers      ; 1: machine-wide registration and uninstall entry
Var ScopeOptions  ; what regsvr32 needs for that scope
Var DeleteBookmarks

!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\Tour\index.html"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Take the tour"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_UNPAGE_FINISH
!insertmacro MUI_LANGUAGE "English"

; Machine-wide work needs a token with administrator rights; a filtered UAC token is "User".
!macro UseMachineScope
  UserInfo::GetAccountType
  Pop $R9
  ${If} $R9 != "Admin"
    MessageBox MB_ICONSTOP "Jex is installed for all users only from an elevated prompt (Run as administrator)." /SD IDOK
    SetErrorLevel ${ERROR_ELEVATION_REQUIRED}
    Quit
  ${EndIf}
  StrCpy $AllUsers 1
  StrCpy $ScopeOptions ""
  SetShellVarContext all
!macroend

!macro UseUserScope
  StrCpy $AllUsers 0
  StrCpy $ScopeOptions "${USER_SCOPE_OPTIONS}"
  SetShellVarContext current
!macroend

; regsvr32 of the module's own width; $0 receives its exit code (0 on success). Setup is a
; 32-bit program, so $SYSDIR is the 32-bit system folder on 64-bit Windows; the 64-bit
; regsvr32 is reached with file-system redirection off.
!macro Regsvr32 WIDTH OPTIONS MODULE
  ClearErrors
  !if ${WIDTH} == 64
    ${DisableX64FSRedirection}
    ExecWait '"$WINDIR\System32\regsvr32.exe" /s ${OPTIONS} "${MODULE}"' $0
    ${EnableX64FSRedirection}
  !else
    ExecWait '"$SYSDIR\regsvr32.exe" /s ${OPTIONS} "${MODULE}"' $0
  !endif
  ${If} ${Errors}
    StrCpy $0 -1
  ${EndIf}
!macroend

!macro Register WIDTH MODULE
  !insertmacro Regsvr32 ${WIDTH} "$ScopeOptions" "${MODULE}"
  ${If} $0 != 0
    MessageBox MB_ICONSTOP "${MODULE} could not be registered (regsvr32 exit code $0)." /SD IDOK
    Abort
  ${EndIf}
!macroend

; Deletes a module. One that a running Explorer has loaded cannot be deleted but can be
; renamed: it is moved to the temporary folder, so its name and folder are free at once,
; and deleted at the next restart (machine-wide) or logon (per user, whose rights do not
; reach the system's delete-at-restart list).
!macro RemoveModule MODULE
  ClearErrors
  Delete "${MODULE}"
  ${If} ${Errors}
    GetTempFileName $1
    Delete $1
    ClearErrors
    Rename "${MODULE}" $1
    ${If} ${Errors}
      StrCpy $1 "${MODULE}"
    ${EndIf}
    ${If} $AllUsers == 1
      Delete /REBOOTOK $1
    ${Else}
      ${GetFileName} $1 $2
      WriteRegStr HKCU "${RUNONCE_KEY}" "Jex cleanup $2" '"$SYSDIR\cmd.exe" /c del /f /q "$1"'
    ${EndIf}
  ${EndIf}
!macroend

Function .onInit
  !insertmacro UseUserScope
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ALLUSERS" $R1
  ${IfNot} ${Errors}
    !insertmacro UseMachineScope
  ${EndIf}
  ; /D= names the folder; otherwise an earlier install of the same scope, or the default.
  ${If} $INSTDIR == ""
    ReadRegStr $INSTDIR SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${EndIf}
  ${If} $INSTDIR == ""
    ${If} $AllUsers == 1
      ${If} ${RunningX64}
        StrCpy $INSTDIR "$PROGRAMFILES64\Jex"
      ${Else}
        StrCpy $INSTDIR "$PROGRAMFILES\Jex"
      ${EndIf}
    ${Else}
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\Jex"
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Jex"
  SectionIn RO
  SetOutPath "$INSTDIR"
  !insertmacro RemoveModule "$INSTDIR\jex.dll"
  File "/oname=jex.dll" "${MODULE32}"
  ${If} ${RunningX64}
    SetOutPath "$INSTDIR\x64"
    !insertmacro RemoveModule "$INSTDIR\x64\jex.dll"
    File "/oname=jex.dll" "${MODULE64}"
  ${EndIf}
  SetOutPath "$INSTDIR\Tour"
  File "/oname=index.html" "${TOUR}"
  CreateDirectory "$INSTDIR\Bookmarks"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The module finds its bookmarks folder through this value, whoever registered it.
  WriteRegStr HKCU "${JEX_KEY}" "Install Folder" "$INSTDIR"

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Jex"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1

  ; 64-bit Explorer loads the 64-bit module; the 32-bit one serves 32-bit programs' dialogs.
  !insertmacro Register 32 "$INSTDIR\jex.dll"
  ${If} ${RunningX64}
    !insertmacro Register 64 "$INSTDIR\x64\jex.dll"
  ${EndIf}
SectionEnd

Function un.onInit
  !insertmacro UseUserScope
  ; A machine-wide install is recognised by its uninstall entry; either path may be the
  ; short form.
  ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  GetFullPathName /SHORT $R0 $R0
  GetFullPathName /SHORT $R1 $INSTDIR
  ${If} $R0 != ""
  ${AndIf} $R0 == $R1
    !insertmacro UseMachineScope
  ${EndIf}
  StrCpy $DeleteBookmarks 0
  ${un.GetParameters} $R0
  ClearErrors
  ${un.GetOptions} $R0 "/DELETEBOOKMARKS" $R1
  ${IfNot} ${Errors}
    StrCpy $DeleteBookmarks 1
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; Unregistration cannot fail on the registry's account; its result is not checked.
  ${If} ${RunningX64}
  ${AndIf} ${FileExists} "$INSTDIR\x64\jex.dll"
    !insertmacro Regsvr32 64 "/u $ScopeOptions" "$INSTDIR\x64\jex.dll"
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\jex.dll"
    !insertmacro Regsvr32 32 "/u $ScopeOptions" "$INSTDIR\jex.dll"
  ${EndIf}
  ; The module's unregistration leaves the approved value in place; the uninstall does not.
  ${If} $AllUsers == 1
    ${If} ${RunningX64}
      SetRegView 64
      DeleteRegValue HKLM "${APPROVED_KEY}" "${CLASS_ID}"
      SetRegView lastused
    ${EndIf}
    DeleteRegValue HKLM "${APPROVED_KEY}" "${CLASS_ID}"
  ${Else}
    DeleteRegValue HKCU "${APPROVED_KEY}" "${CLASS_ID}"
  ${EndIf}

  !insertmacro RemoveModule "$INSTDIR\x64\jex.dll"
  RMDir "$INSTDIR\x64"
  !insertmacro RemoveModule "$INSTDIR\jex.dll"
  Delete "$INSTDIR\Tour\index.html"
  RMDir "$INSTDIR\Tour"

  ${If} $DeleteBookmarks != 1
  ${AndIf} ${FileExists} "$INSTDIR\Bookmarks\*"
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "Delete your bookmarks as well?$\r$\n$\r$\nThey are the shortcuts in $INSTDIR\Bookmarks. Answer No to keep them for a later install." /SD IDNO IDNO keepBookmarks
    StrCpy $DeleteBookmarks 1
    keepBookmarks:
  ${EndIf}
  ${If} $DeleteBookmarks == 1
    RMDir /r "$INSTDIR\Bookmarks"
  ${EndIf}

  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegValue HKCU "${JEX_KEY}" "Install Folder"
  DeleteRegKey /ifempty HKCU "${JEX_KEY}"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
