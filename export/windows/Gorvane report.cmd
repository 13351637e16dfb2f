@echo off
rem Gorvane report: drop track files (*.dat) or folders onto this file. It
rem writes one HTML report of them all next to the first one (its name with
rem .html) with the gorvane-export.exe beside this file, and opens it in the
rem default browser.
setlocal EnableExtensions DisableDelayedExpansion

rem Explorer starts a dropped-on script as  cmd /c ""...\this.cmd" PATH..."
rem and quotes only the paths that hold a space: in a name such as a&b.dat
rem cmd itself ends this script's arguments at the &, and would run the rest
rem as a command after the script. A script started that way therefore ends
rem with exit, which ends that cmd too, before it reaches the rest.
set "dropped="
setlocal EnableDelayedExpansion
set "line=!cmdcmdline!"
if not "!line:%~nx0=!"=="!line!" set "dropped=1"
endlocal & set "dropped=%dropped%"

if "%~1"=="" goto :usage

rem The report beside the first path; a drive's top folder has no name.
set "report=%~dpn1.html"
if "%~n1"=="" set "report=%~dp1Gorvane report.html"

rem Each path is expanded one at a time (%1, then shift) and only ever
rem inside quotes, with delayed expansion off: &, ^, %, !, parentheses and
rem spaces in a name stay plain characters. A path ending in \ (a drive)
rem has it doubled, so that the program does not read \" as a quote.
set args=
set "missing="
:collect
if "%~1"=="" goto :run
set "item=%~f1"
set "arg=%item%"
if "%item:~-1%"=="\" set "arg=%item%\"
set args=%args% "%arg%"
if exist "%item%" goto :found
if exist "%item%\*" goto :found
echo Not found: "%item%"
set "missing=1"
:found
shift
goto :collect

:run
rem A path not found is most often a name that Explorer cut at an &: no
rem report then, rather than one that leaves files out.
if not defined missing goto :export
echo Windows passes a name that holds ^& but no space cut short. Rename it,
echo or drop the folder that holds it.
goto :failed

:export
"%~dp0gorvane-export.exe" -f html -o "%report%" %args%
set "status=%errorlevel%"
if not exist "%report%" goto :failed
echo Report written: "%report%"
start "" "%report%"
if not "%status%"=="0" pause
goto :end

:failed
echo No report was written.
set "status=1"
pause
goto :end

:usage
echo Drop track files (*.dat) or folders onto "%~nx0" to make a report of
echo them: an HTML page next to the first one, opened in your browser.
set "status=2"
pause

:end
if defined dropped exit %status%
exit /b %status%
