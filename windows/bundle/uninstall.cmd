@echo off
rem Removes what install.cmd added, as an administrator, and nothing else:
rem what its record, trovanel-install.txt in the install folder, lists.
rem
rem   uninstall.cmd [FOLDER]
rem
rem The folder is FOLDER, else TROVANEL_INSTALL_DIR, else the installdir of
rem the settings when its record is there, else this script's own folder.
rem The object model server is unregistered, the settings values it added
rem are removed (and the keys it made, when nothing else is in them), a
rem value it changed gets its old data back, and the files and folders it
rem copied and made are removed; the example location.ini and contacts.vcf
rem are kept when they were changed since.
setlocal EnableExtensions EnableDelayedExpansion

set "BITS=@TROVANEL_BUNDLE_BITS@"
set "VIEW=/reg:%BITS%"
set "PARENT=HKLM\Software\Apps"
set "KEY=HKLM\Software\Apps\Trovanel"
set "REGSVR=%SystemRoot%\System32\regsvr32.exe"
if "%BITS%"=="32" if exist "%SystemRoot%\SysWOW64\regsvr32.exe" set "REGSVR=%SystemRoot%\SysWOW64\regsvr32.exe"

set "TARGET=%~1"
if not defined TARGET if defined TROVANEL_INSTALL_DIR set "TARGET=%TROVANEL_INSTALL_DIR%"
if not defined TARGET (
    for /f "tokens=1,2,*" %%a in ('reg query "%KEY%" /v installdir %VIEW% 2^>nul') do (
        if /i "%%a"=="installdir" if exist "%%c\trovanel-install.txt" set "TARGET=%%c"
    )
)
if not defined TARGET set "TARGET=%~dp0."
rem (Wine's cmd takes !...! in a for's set as relative, so %...% there.)
for %%I in ("%TARGET%\.") do set "TARGET=%%~fI"
if "!TARGET:~-1!"=="\" set "TARGET=!TARGET:~0,-1!"
set "LIST=!TARGET!\trovanel-install.txt"
if not exist "!LIST!" (
    echo uninstall: no install record !LIST!: install.cmd installed nothing there
    exit /b 1
)
echo uninstall: Trovanel from !TARGET!
set /a CHANGES=0

rem The server first, while its file is there; then a server that was
rem registered before is registered again.
for /f "usebackq tokens=1,*" %%a in ("%LIST%") do (
    if "%%a"=="server" (
        "%REGSVR%" /u /s "!TARGET!\trovanel_contacts.dll"
        if errorlevel 1 (
            echo uninstall: regsvr32 could not unregister !TARGET!\trovanel_contacts.dll
            exit /b 1
        )
        echo uninstall: unregistered the contact object model server
        set /a CHANGES+=1
    )
)
for /f "usebackq tokens=1,2,*" %%a in ("%LIST%") do (
    if "%%a %%b"=="was server" if exist "%%c" (
        "%REGSVR%" /s "%%c"
        echo uninstall: registered %%c again, as before
        set /a CHANGES+=1
    )
)

rem The settings.
for /f "usebackq tokens=1,2,3,*" %%a in ("%LIST%") do (
    if "%%a"=="value" (
        reg delete "%KEY%" /v %%b /f %VIEW% >nul 2>&1
        echo uninstall: removed %KEY%\%%b
        set /a CHANGES+=1
    )
    if "%%a"=="was" if not "%%b"=="server" (
        reg add "%KEY%" /v %%b /t %%c /d "%%d" /f %VIEW% >nul
        echo uninstall: set %KEY%\%%b back to %%d
        set /a CHANGES+=1
    )
)
for /f "usebackq tokens=1,2" %%a in ("%LIST%") do (
    if "%%a %%b"=="key settings" call :remove_key "%KEY%" "HKEY_LOCAL_MACHINE\Software\Apps\Trovanel"
)
for /f "usebackq tokens=1,2" %%a in ("%LIST%") do (
    if "%%a %%b"=="key apps" call :remove_key "%PARENT%" "HKEY_LOCAL_MACHINE\Software\Apps"
)

rem The files; the record goes last.
for /f "usebackq tokens=1,2,3,*" %%a in ("%LIST%") do (
    if "%%a"=="file" (
        if exist "!TARGET!\%%b" (
            del /f /q "!TARGET!\%%b"
            echo uninstall: removed !TARGET!\%%b
            set /a CHANGES+=1
        )
    )
    if "%%a"=="data" if exist "!TARGET!\%%b" (
        call :stamp STAMP "!TARGET!\%%b"
        if "!STAMP!"=="%%c %%d" (
            del /f /q "!TARGET!\%%b"
            echo uninstall: removed !TARGET!\%%b
            set /a CHANGES+=1
        ) else (
            echo uninstall: kept !TARGET!\%%b, changed since it was installed
        )
    )
)
set "RD_WAV="
set "RD_TARGET="
for /f "usebackq tokens=1,2" %%a in ("%LIST%") do (
    if "%%a %%b"=="folder wav" set "RD_WAV=1"
    if "%%a %%b"=="folder ." set "RD_TARGET=1"
)
if defined RD_WAV (
    rd "!TARGET!\wav" 2>nul
    if exist "!TARGET!\wav\" (
        echo uninstall: kept the folder !TARGET!\wav, which holds other files
    ) else (
        echo uninstall: removed the folder !TARGET!\wav
    )
)
del /f /q "!LIST!"
if defined RD_TARGET (
    cd /d "%SystemRoot%"
    rd "!TARGET!" 2>nul
    if exist "!TARGET!\" (
        echo uninstall: kept the folder !TARGET!, which holds other files
    ) else (
        echo uninstall: removed the folder !TARGET!
    )
)
if !CHANGES! equ 0 (
    echo uninstall: nothing was left to remove
) else (
    echo uninstall: done, !CHANGES! changes
)
exit /b 0

rem :remove_key KEY FULL_NAME: removes a key that install.cmd made once
rem nothing else is in it: its query lists no value and no subkey, only
rem (on Windows) the key's own full name.
:remove_key
reg query %1 %VIEW% >nul 2>&1
if errorlevel 1 exit /b 0
set /a OTHERS=0
for /f "delims=" %%l in ('reg query %1 %VIEW% 2^>nul') do (
    if /i not "%%l"=="%~2" set /a OTHERS+=1
)
if !OTHERS! gtr 0 (
    echo uninstall: kept %~1, which holds other values or keys
    exit /b 0
)
reg delete %1 /f %VIEW% >nul 2>&1
echo uninstall: removed %~1
set /a CHANGES+=1
exit /b 0

rem :stamp VARIABLE FILE: the file's size and time of last change, as
rem install.cmd recorded them. (Wine's cmd does not replace a for's
rem variable in the set of a for inside it, so not with for.)
:stamp
set "%1=%~z2 %~t2"
exit /b 0
