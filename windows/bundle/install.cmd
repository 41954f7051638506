@echo off
rem Installs Trovanel from this bundle, as an administrator:
rem   - copies the programs, the tone files (wav\) and the example
rem     location.ini and contacts.vcf into the install folder;
rem   - registers the contact object model server trovanel_contacts.dll;
rem   - writes the settings installdir (the folder, with its drive) and
rem     tonedelay under HKEY_LOCAL_MACHINE\Software\Apps\Trovanel.
rem
rem   install.cmd [FOLDER]
rem
rem The folder is FOLDER, else TROVANEL_INSTALL_DIR, else asked for; the
rem default is the bundle's own folder, where nothing needs copying. Every
rem change is said and recorded in FOLDER\trovanel-install.txt, which
rem uninstall.cmd of the bundle reads to remove exactly that (it stays in
rem the bundle: a script cannot remove its own file and folder under every
rem cmd, Wine's keeps it open to the end). Run again, it changes
rem nothing. A file that was in the folder before is left as it is; the
rem example location.ini and contacts.vcf, once changed, are kept.
setlocal EnableExtensions EnableDelayedExpansion

set "BITS=@TROVANEL_BUNDLE_BITS@"
set "VIEW=/reg:%BITS%"
set "PARENT=HKLM\Software\Apps"
set "KEY=HKLM\Software\Apps\Trovanel"
set "CLASS=HKCR\CLSID\{05058F23-20BE-11D2-8F18-0000F87A4335}\InprocServer32"
rem The tone delay in milliseconds, as trovanel.reg has it.
set "TONEDELAY=80"
set "PROGRAMS=trovanel.exe trovanel.dll trovanel_contacts.dll"
set "TONES=0 1 2 3 4 5 6 7 8 9 star hash"
set "EXAMPLES=location.ini contacts.vcf"
set "REGSVR=%SystemRoot%\System32\regsvr32.exe"
if "%BITS%"=="32" if exist "%SystemRoot%\SysWOW64\regsvr32.exe" set "REGSVR=%SystemRoot%\SysWOW64\regsvr32.exe"

for %%I in ("%~dp0.") do set "BUNDLE=%%~fI"
set "TARGET=%~1"
if not defined TARGET if defined TROVANEL_INSTALL_DIR set "TARGET=%TROVANEL_INSTALL_DIR%"
if not defined TARGET set /p "TARGET=Install folder [%BUNDLE%]: "
if not defined TARGET set "TARGET=%BUNDLE%"
rem The full path, with its drive: the module resolves its files from it.
rem (Wine's cmd takes !...! in a for's set as relative, so %...% there.)
for %%I in ("%TARGET%\.") do set "TARGET=%%~fI"
if "!TARGET:~-1!"=="\" set "TARGET=!TARGET:~0,-1!"
set "LIST=!TARGET!\trovanel-install.txt"
set /a CHANGES=0
set "PLACE_FAILED="

rem What an earlier run installed.
if exist "!LIST!" for /f "usebackq tokens=1,2" %%a in ("%LIST%") do set "OURS_%%a_%%b=1"

echo install: Trovanel into !TARGET!
if not exist "!TARGET!\" (
    mkdir "!TARGET!"
    if errorlevel 1 goto failed
    call :record folder .
    echo install: made the folder !TARGET!
)

if /i "!TARGET!"=="!BUNDLE!" (
    echo install: the bundle's own folder: its files stay where they are
) else (
    if not exist "!TARGET!\wav\" (
        mkdir "!TARGET!\wav"
        if errorlevel 1 goto failed
        call :record folder wav
        echo install: made the folder !TARGET!\wav
    )
    for %%F in (%PROGRAMS%) do call :place file %%F
    for %%T in (%TONES%) do call :place file wav\%%T.wav
    for %%F in (%EXAMPLES%) do call :place data %%F
)
if defined PLACE_FAILED goto failed

rem The settings; a key is recorded as added when it was not there before.
set "NEW_PARENT="
set "NEW_KEY="
reg query "%PARENT%" %VIEW% >nul 2>&1
if errorlevel 1 set "NEW_PARENT=1"
reg query "%KEY%" %VIEW% >nul 2>&1
if errorlevel 1 set "NEW_KEY=1"
call :setting installdir REG_SZ "!TARGET!"
if errorlevel 1 goto failed
if defined NEW_PARENT call :record key apps
if defined NEW_KEY call :record key settings
call :setting tonedelay REG_DWORD %TONEDELAY%
if errorlevel 1 goto failed

rem The contact object model server, registered from the install folder.
set "SERVER=!TARGET!\trovanel_contacts.dll"
set "OLD="
for /f "tokens=1,2,*" %%a in ('reg query "%CLASS%" /ve %VIEW% 2^>nul') do (
    if /i "%%b"=="REG_SZ" set "OLD=%%c"
)
if /i "!OLD!"=="!SERVER!" goto registered
"%REGSVR%" /s "!SERVER!"
if errorlevel 1 (
    echo install: regsvr32 could not register !SERVER!
    goto failed
)
if defined OLD call :record was server !OLD!
if not defined OURS_server_ call :record server
echo install: registered the contact object model server !SERVER!
set /a CHANGES+=1
:registered

if !CHANGES! equ 0 (
    echo install: nothing to change: Trovanel is installed in !TARGET!
) else (
    echo install: done, !CHANGES! changes, recorded in !LIST!
)
echo install: dial a contact with "!TARGET!\trovanel.exe" dial 2
echo install: uninstall with "!BUNDLE!\uninstall.cmd"
exit /b 0

:failed
echo install: stopped; what was done so far is recorded in !LIST!
echo install: it needs an administrator's rights for the registry and the folder
exit /b 1

rem :record WORDS...: one line of the install record.
:record
>>"!LIST!" echo %*
exit /b 0

rem :place file|data NAME: copies the bundle's NAME into the install folder
rem unless it is there: an installed program file that differs from the
rem bundle's is replaced; a file that was there before, or an example that
rem was changed since, is kept. A copy that fails sets PLACE_FAILED.
rem (Wine's cmd runs the command after || also on success: errorlevel is
rem tested instead.)
:place
if defined PLACE_FAILED exit /b 1
set "SRC=!BUNDLE!\%~2"
set "DST=!TARGET!\%~2"
if not exist "!DST!" (
    copy /b /y "!SRC!" "!DST!" >nul
    if errorlevel 1 goto place_failed
    if "%~1"=="data" (
        call :stamp STAMP "!DST!"
        call :record data %~2 !STAMP!
    ) else (
        call :record file %~2
    )
    echo install: copied %~2 to !DST!
    set /a CHANGES+=1
    exit /b 0
)
if not defined OURS_%~1_%~2 (
    echo install: kept !DST!, which was there before
    exit /b 0
)
call :stamp SRC_STAMP "!SRC!"
call :stamp DST_STAMP "!DST!"
if "!SRC_STAMP!"=="!DST_STAMP!" exit /b 0
if "%~1"=="data" (
    echo install: kept !DST!, changed since it was installed
    exit /b 0
)
copy /b /y "!SRC!" "!DST!" >nul
if errorlevel 1 goto place_failed
echo install: replaced !DST! with the bundle's
set /a CHANGES+=1
exit /b 0
:place_failed
echo install: could not copy !SRC! to !DST!
set "PLACE_FAILED=1"
exit /b 1

rem :setting NAME REG_SZ|REG_DWORD DATA: sets a value of the settings key
rem unless it holds that already; a value that held something else is
rem recorded with it, so that uninstall.cmd puts it back.
:setting
set "OLD_TYPE="
set "OLD="
for /f "tokens=1,2,*" %%a in ('reg query "%KEY%" /v %1 %VIEW% 2^>nul') do (
    if /i "%%a"=="%1" (
        set "OLD_TYPE=%%b"
        set "OLD=%%c"
    )
)
if "!OLD_TYPE!"=="REG_DWORD" set /a OLD=!OLD!
rem (Wine's cmd refuses "if ... if /i" on one line.)
if "!OLD_TYPE!"=="%2" (
    if /i "!OLD!"=="%~3" exit /b 0
)
reg add "%KEY%" /v %1 /t %2 /d "%~3" /f %VIEW% >nul
if errorlevel 1 exit /b 1
if defined OLD_TYPE (
    call :record was %1 !OLD_TYPE! !OLD!
) else (
    call :record value %1
)
echo install: set %KEY%\%1 to %~3
set /a CHANGES+=1
exit /b 0

rem :stamp VARIABLE FILE: the file's size and time of last change.
:stamp
set "%1=%~z2 %~t2"
exit /b 0
