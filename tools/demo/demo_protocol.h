#pragma once
// What jexdemo.exe and the menu hook (jexhook.dll, loaded into the dialog's or the explorer
// window's process) tell each other. The script goes through the environment, so an explorer
// process started by the session inherits it; the outcome comes back as WM_COPYDATA.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace jex::demo {

// Menu item texts to choose, one level each, separated by '|' (never part of a file name).
inline constexpr char ChooseVariable[] = "JEX_DEMO_CHOOSE";
// Unix path of a screenshot to take while the chosen item is highlighted.
inline constexpr char MenuShotVariable[] = "JEX_DEMO_MENU_SHOT";
// Decimal handle of the window that receives the report.
inline constexpr char ListenerVariable[] = "JEX_DEMO_LISTENER";
inline constexpr ULONG_PTR ReportCopyDataId = 0x4A455852;  // "JEXR"

// A report is "key=value" lines.
using TReport = std::map<std::string, std::string>;
std::string FormatReport(const TReport& report);
TReport ParseReport(const std::string& text);

std::vector<std::string> SplitChoice(const std::string& text);
std::string EnvironmentText(const char* name);

}  // namespace jex::demo
