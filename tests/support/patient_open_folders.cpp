/*
 * Resets the open folders' questions and sets 60000 deadlines for a test, then undoes this in the
 * destructor.
 */
#include "patient_open_folders.h"

#include <gtest/gtest.h>

#include "sources/open_folders.h"

namespace jex::test {

TPatientOpenFolders::TPatientOpenFolders(const TShellWindowsStandIn& standIn) : standIn_(standIn) {
    ForgetOpenFoldersQuestions();
    SetOpenFoldersDeadlines({60000, 60000});
}

TPatientOpenFolders::~TPatientOpenFolders() {
    standIn_.ReleaseItems();
    for (int i = 0; i < 1000 && OpenFoldersQuestionRunning(); ++i) Sleep(10);
    EXPECT_FALSE(OpenFoldersQuestionRunning()) << "a question was still being answered 10 s after the stand-in's waits ended";
    ForgetOpenFoldersQuestions();
    SetOpenFoldersDeadlines({});
}

}  // namespace jex::test
