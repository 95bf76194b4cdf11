#pragma once
// The folders shown in the user's open shell windows (each tab is a window of the system's
// list), asked of the system's list of shell windows. That list is answered by another process,
// which may be busy or hung: the question runs on a pool thread of its own in its own apartment,
// and a menu waits for it only until the section's deadline.
#include <windows.h>

#include <string>

#include "sources/folder_entry.h"

namespace jex {

// Counted from the question. The process's first question may take longer: the system then
// connects to the process that answers.
struct TOpenFoldersDeadlines {
    DWORD First = 50;
    DWORD Later = 20;
};
// How long no question is asked after one that was not answered in time. An answer that comes
// meanwhile is what the menus of that time show.
constexpr DWORD UnansweredOpenFoldersMemory = 10000;

struct TOpenFoldersPending;

class TOpenFoldersQuestion {
public:
    // Asks now, unless the section is off or a question went unanswered lately (then its answer,
    // if it came since, is given at once). A question an earlier menu asked that has not been
    // answered yet is shared rather than asked again.
    static TOpenFoldersQuestion Ask() noexcept;

    TOpenFoldersQuestion() noexcept = default;
    TOpenFoldersQuestion(TOpenFoldersQuestion&& other) noexcept;
    TOpenFoldersQuestion& operator=(TOpenFoldersQuestion&& other) noexcept;
    ~TOpenFoldersQuestion();

    // The file-system folders of the open windows in the system's order, each once, without
    // the excluded ones; waits for them until the deadline at most. Empty when the question
    // was not asked or not answered in time.
    TFolderList Answer(const TFolderPaths& excluded);

private:
    TOpenFoldersQuestion(TOpenFoldersPending* pending, ULONGLONG deadline) noexcept : pending_(pending), deadline_(deadline) {}

    TOpenFoldersPending* pending_ = nullptr;
    ULONGLONG deadline_ = 0;
};

// The deadlines of the questions asked from now on. Tests that must see an answer however busy
// the machine is give longer ones: a menu waits only until the answer is there.
void SetOpenFoldersDeadlines(TOpenFoldersDeadlines deadlines) noexcept;
// A question is being answered now (for tests: its thread has not let go of it yet).
bool OpenFoldersQuestionRunning() noexcept;
// Forgets the unanswered question and that one was ever asked, and lets the answering thread
// go (at shutdown, and for tests).
void ForgetOpenFoldersQuestions() noexcept;

}  // namespace jex
