#pragma once
// The open folders' questions of a test: answered however busy the machine, and finished before
// the next test.
#include "shell_windows_standin.h"

namespace jex::test {

// While it lives, the open folders' questions start from nothing and menus wait for their
// answers as long as they take, so that a test sees them however busy the machine. When it
// goes, the stand-in's waits end, the question being answered is let finish (the next test must
// not share it), and the module's own deadlines are back.
class TPatientOpenFolders {
public:
    explicit TPatientOpenFolders(const TShellWindowsStandIn& standIn);
    ~TPatientOpenFolders();
    TPatientOpenFolders(const TPatientOpenFolders&) = delete;
    TPatientOpenFolders& operator=(const TPatientOpenFolders&) = delete;

private:
    const TShellWindowsStandIn& standIn_;
};

}  // namespace jex::test
