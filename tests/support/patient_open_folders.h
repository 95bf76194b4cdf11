#pragma once
// The open folders' questions of a test: answered however busy the machine, and finished before
// the next test.
#include "shell_windows_standin.h"

namespace jex::test {

// While it lives, the open folders' questions start from nothing and menus wait for their
// answers as long as they take, so that a test sees them however busy the machine. When it
// goes, the stand-in's waits end, the question being answered is let finish (the next test must
// not share it), and the module's own deadlines are back.
class PatientOpenFolders {
public:
    explicit PatientOpenFolders(const ShellWindowsStandIn& standIn);
    ~PatientOpenFolders();
    PatientOpenFolders(const PatientOpenFolders&) = delete;
    PatientOpenFolders& operator=(const PatientOpenFolders&) = delete;

private:
    const ShellWindowsStandIn& standIn_;
};

}  // namespace jex::test
