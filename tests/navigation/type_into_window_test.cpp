/*
 * Runs jumps against real windows: the children of a host are enumerated with TypeIntoEditChild,
 * which types a path into the first visible control of the matching class. For the two dialog
 * kinds the old text is saved, the desktop's updates are locked and a timer on the control types
 * the text back; the two Explorer kinds only type. The state between jump and restore is the
 * global PendingRestore, so it is reset before each test. The restore arrives as a message, hence
 * a test has to dispatch messages before it can see one, and the message log shows what reached
 * each control.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <thread>

#include "message_log.h"
#include "module/shared_state.h"
#include "navigation/pending_restore.h"
#include "navigation/type_into_window.h"
#include "platform/wide_text.h"
#include "server/start_up.h"
#include "support/import_patch.h"
#include "support/top_level_window.h"
#include "support/wide_text.h"
#include "test_windows.h"

using namespace jex;
using namespace jex::test;

namespace {

// An upper limit in milliseconds, not a delay: the waits using it return as soon as their
// condition holds.
constexpr DWORD RestoreWait = 3000;

// This program's calls of KillTimer, counted while a restore runs. A loop that does not stop
// at a failing kill is ended here, so that it shows as a count rather than a hang.
constexpr int KillTimerCallsAtMost = 1000;
int killTimerCalls = 0;
const TImportPatch* killTimerPatch = nullptr;

BOOL WINAPI CountedKillTimer(HWND window, UINT_PTR id) {
    // Calls 1 to 999 go on to the real function. From call 1000 on the answer is TRUE, which ends
    // a loop that waits for success.
    if (++killTimerCalls >= KillTimerCallsAtMost) return TRUE;
    // Goes through the saved original, because a plain KillTimer call would use the patched import
    // and land here again.
    return killTimerPatch->original<decltype(KillTimer)>()(window, id);
}

class TypeIntoEditChildTest : public testing::Test {
protected:
    void SetUp() override {
        // PendingRestore outlives a test, and a timer id left over from an earlier one would make
        // the next dialog jump look like a second jump that shares a running timer.
        PendingRestore.SavedEditText.clear();
        PendingRestore.RestoreTimerId = 0;
    }
    void TearDown() override {
        // The restore still pending after a failed assertion gets its chance to finish here. The
        // lock is released afterwards in any case, since it affects the whole desktop and would
        // otherwise spoil the following tests.
        DispatchUntil([] { return PendingRestore.RestoreTimerId == 0; }, RestoreWait);
        LockWindowUpdate(nullptr);
    }

    // The kind is a plain int so that tests can pass values outside the enumeration. The request
    // and the path are only pointed to, which is enough because EnumChildWindows makes its
    // callbacks before it returns.
    static BOOL Jump(HWND host, const std::wstring& path, int kind) {
        const TTypingRequest request = {static_cast<TTargetWindowKind>(kind), &path};
        return EnumChildWindows(host, TypeIntoEditChild, reinterpret_cast<LPARAM>(&request));
    }
    static BOOL Jump(HWND host, const std::string& path, int kind) { return Jump(host, Widen(path), kind); }
    bool WaitForRestore() {
        const bool restored = DispatchUntil([] { return PendingRestore.RestoreTimerId == 0; }, RestoreWait);
        // Keeps dispatching after the restore, so that a second timer message or a late step would
        // still get into the log before the test compares it.
        DispatchFor(300);
        return restored;
    }
    // The state after a finished or abandoned jump. CanUnloadNow belongs to it because a pending
    // restore has to keep the module loaded. SavedEditText is left out on purpose of the tests
    // that expect its old value to survive.
    void ExpectIdle() {
        EXPECT_FALSE(DesktopIsLocked());
        EXPECT_EQ(PendingRestore.RestoreTimerId, 0u);
        EXPECT_EQ(PendingRestore.Control, nullptr);
        EXPECT_TRUE(CanUnloadNow());
    }

    // After any failure the next dialog jump starts its own timer and completes.
    void ExpectNextJumpRestores() {
        // A fresh dialog, because in the callers the earlier control may be destroyed. A stale
        // timer id would keep this jump from starting a timer, and a stale control would show in
        // the comparison with the new box.
        TTopLevelWindow host("#32770", "Open");
        HWND box = MakeChild(host.get(), "Edit", "next.txt");
        log_.Watch(box);
        Jump(host.get(), "C:\\Next", twFileDialog);
        EXPECT_NE(PendingRestore.RestoreTimerId, 0u);
        EXPECT_EQ(PendingRestore.Control, box);
        EXPECT_TRUE(WaitForRestore());
        EXPECT_EQ(log_.StepsOf(box), Concat(TypingSteps("C:\\Next"), RestoreSteps("next.txt")));
        ExpectIdle();
    }

    TMessageLog log_;
};

struct TControls {
    std::unique_ptr<TTopLevelWindow> Host;
    HWND Other;   // visible, of the class the kind does not type into
    HWND Hidden;  // of the matching class, before the target
    HWND Target;
    HWND Second;  // visible, of the matching class, after the target
};

TControls MakeControls(const char* hostClass, const char* matching, const char* other, const char* title = "Open") {
    TControls c{std::make_unique<TTopLevelWindow>(hostClass, title), nullptr, nullptr, nullptr, nullptr};
    c.Other = MakeChild(c.Host->get(), other, "other.txt");
    c.Hidden = MakeChild(c.Host->get(), matching, "hidden.txt", false);
    c.Target = MakeChild(c.Host->get(), matching, "report.txt");
    c.Second = MakeChild(c.Host->get(), matching, "second.txt");
    // The order carries the test: a jump that ignored the class would type into Other, one that
    // ignored visibility into Hidden, and one that did not stop at the first match would also
    // reach Second.
    ArrangeInOrder({c.Other, c.Hidden, c.Target, c.Second});
    return c;
}

struct TRestoringCase {
    const char* Name;
    TTargetWindowKind Kind;
    const char* HostClass;
    const char* Matching;
    const char* Other;
    std::string Path;
};

void PrintTo(const TRestoringCase& c, std::ostream* out) { *out << c.Name; }

// The last path is split into two literals because a hexadecimal escape takes every hex digit that
// follows: unsplit, the e of "es" would become part of the escape.
const TRestoringCase restoringCases[] = {
    {"FileDialog", twFileDialog, "#32770", "Edit", "RichEdit20W", "C:\\Data"},
    {"FileDialogByteAbove127", twFileDialog, "#32770", "Edit", "RichEdit20W", "C:\\Caf\xE9"},
    {"SdmDialog", twSdmDialog, "bosa_sdm_XL9", "RichEdit20W", "Edit", "C:\\Donn\xE9" "es"},
};

// The parameter comes through WithParamInterface, since the fixture already derives from
// testing::Test and TestWithParam would bring in a second copy of that base.
class RestoringJump : public TypeIntoEditChildTest, public testing::WithParamInterface<TRestoringCase> {};

TEST_P(RestoringJump, TypesPathPostsEnterAndTypesSavedTextBackAfterTheTimer) {
    const TRestoringCase& param = GetParam();
    TControls c = MakeControls(param.HostClass, param.Matching, param.Other);
    for (HWND control : {c.Other, c.Hidden, c.Target, c.Second}) log_.Watch(control);

    const ULONGLONG start = GetTickCount64();
    Jump(c.Host->get(), param.Path, param.Kind);

    // Nothing has been dispatched since the jump, so the posted Enter is still in the queue and
    // only the sent steps can be in the log.
    EXPECT_EQ(log_.StepsOf(c.Target), SentOnly(TypingSteps(param.Path)));
    EXPECT_EQ(Narrow(PendingRestore.SavedEditText), "report.txt");
    // The lock, the timer and the hold on the module have to last from the jump until the restore,
    // so all are checked before the first dispatch.
    EXPECT_TRUE(DesktopIsLocked());
    EXPECT_NE(PendingRestore.RestoreTimerId, 0u);
    EXPECT_EQ(PendingRestore.Control, c.Target);
    EXPECT_FALSE(CanUnloadNow());

    ASSERT_TRUE(WaitForRestore());
    EXPECT_GE(GetTickCount64() - start, 90u);
    // By now the queue has been read, so the full typing steps including Enter are expected,
    // followed by the restore.
    EXPECT_EQ(log_.StepsOf(c.Target), Concat(TypingSteps(param.Path), RestoreSteps("report.txt")));
    EXPECT_EQ(WindowText(c.Target), "report.txt");
    for (HWND untouched : {c.Other, c.Hidden, c.Second}) EXPECT_TRUE(log_.StepsOf(untouched).empty());
    ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(Kinds, RestoringJump, testing::ValuesIn(restoringCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Paths outside the ANSI code page reach a Unicode control as UTF-16 code units, and so does
// saved text; a path the code page holds is typed as its bytes, as for any control. A control
// that only takes ANSI characters is not given a path it cannot hold.
struct TWideCase {
    const char* Name;
    bool UnicodeControl;
    std::wstring Path;
    std::wstring Saved;
    bool Typed;
};

void PrintTo(const TWideCase& c, std::ostream* out) { *out << c.Name; }

const TWideCase wideCases[] = {
    {"GreekIntoUnicodeControl", true, L"C:\\\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac", L"report.txt", true},
    {"JapaneseIntoUnicodeControl", true, L"C:\\\u65e5\u672c\u8a9e", L"\u5831\u544a.txt", true},
    {"AnsiPathIntoUnicodeControl", true, L"C:\\Caf\u00e9", L"report.txt", true},
    {"GreekIntoAnsiControl", false, L"C:\\\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac", L"report.txt", false},
};

class WideJump : public TypeIntoEditChildTest, public testing::WithParamInterface<TWideCase> {};

TEST_P(WideJump, TypesWhatTheControlCanTake) {
    const TWideCase& param = GetParam();
    TTopLevelWindow host("#32770", "Open");
    HWND box = MakeChild(host.get(), "Edit", "");
    // Set separately, because MakeChild takes char text and could not carry the Japanese name.
    SetWindowTextW(box, param.Saved.c_str());
    // MakeChild creates the same control in both cases; the way it is watched has to make it the
    // Unicode or ANSI control the case asks for, which the assertion confirms before anything is
    // typed.
    param.UnicodeControl ? log_.WatchWide(box) : log_.Watch(box);
    ASSERT_EQ(IsWindowUnicode(box) != FALSE, param.UnicodeControl);

    Jump(host.get(), param.Path, twFileDialog);

    // A refused path must leave no trace: no step in the control, and no lock, timer or pending
    // control either.
    if (!param.Typed) {
        EXPECT_TRUE(log_.StepsOf(box).empty());
        ExpectIdle();
        return;
    }
    std::string ansi;
    const bool asBytes = NarrowToAnsiExactly(param.Path, ansi);
    const std::vector<TStep> typing = asBytes ? TypingSteps(ansi) : TypingSteps(param.Path);
    EXPECT_EQ(log_.StepsOf(box), SentOnly(typing));
    EXPECT_EQ(PendingRestore.SavedEditText, param.Saved);
    ASSERT_TRUE(WaitForRestore());
    std::string savedAnsi;
    // The saved text is judged on its own, apart from the path. In GreekIntoUnicodeControl the
    // path may need UTF-16 units while "report.txt" still goes back as bytes.
    const std::vector<TStep> restore =
        NarrowToAnsiExactly(param.Saved, savedAnsi) ? RestoreSteps(savedAnsi) : RestoreSteps(param.Saved);
    EXPECT_EQ(log_.StepsOf(box), Concat(typing, restore));
    wchar_t text[64] = L"";
    GetWindowTextW(box, text, 64);
    EXPECT_EQ(std::wstring(text), param.Saved);
    ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(Paths, WideJump, testing::ValuesIn(wideCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TExplorerCase {
    const char* Name;
    TTargetWindowKind Kind;
    const char* HostClass;
};

void PrintTo(const TExplorerCase& c, std::ostream* out) { *out << c.Name; }

const TExplorerCase explorerCases[] = {
    {"Cabinet", twCabinet, "CabinetWClass"},
    {"Explorer", twExplorer, "ExploreWClass"},
};

class ExplorerJump : public TypeIntoEditChildTest, public testing::WithParamInterface<TExplorerCase> {};

TEST_P(ExplorerJump, TypesPathWithoutSavingAndUnlocksAtOnce) {
    TControls c = MakeControls(GetParam().HostClass, "Edit", "RichEdit20W");
    for (HWND control : {c.Other, c.Hidden, c.Target, c.Second}) log_.Watch(control);
    // A marker: a jump in an Explorer window must not replace saved text that may belong to a
    // pending dialog restore.
    PendingRestore.SavedEditText = L"kept";

    Jump(c.Host->get(), "C:\\Data", GetParam().Kind);

    // Checked before any dispatch, so the lock must already be gone when the jump returns.
    EXPECT_FALSE(DesktopIsLocked());
    EXPECT_EQ(PendingRestore.RestoreTimerId, 0u);
    EXPECT_EQ(Narrow(PendingRestore.SavedEditText), "kept");
    // Delivers the posted Enter and leaves time for a restore to show up, which must not happen
    // here.
    DispatchFor(300);
    EXPECT_EQ(log_.StepsOf(c.Target), TypingSteps("C:\\Data"));
    EXPECT_EQ(WindowText(c.Target), "C:\\Data");
    for (HWND untouched : {c.Other, c.Hidden, c.Second}) EXPECT_TRUE(log_.StepsOf(untouched).empty());
    ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(Kinds, ExplorerJump, testing::ValuesIn(explorerCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TypeIntoEditChildTest, KindOutsideOneToFourTouchesNothing) {
    TControls c = MakeControls("#32770", "Edit", "RichEdit20W");
    for (HWND control : {c.Other, c.Hidden, c.Target, c.Second}) log_.Watch(control);
    PendingRestore.SavedEditText = L"kept";
    // The values just below and just above the valid range, and a negative one.
    for (int kind : {0, 5, -1}) {
        EXPECT_TRUE(Jump(c.Host->get(), "C:\\Data", kind)) << kind;
    }
    DispatchFor(200);
    // The whole log is checked rather than one control, so a step in any of the four watched
    // children would fail the test.
    EXPECT_TRUE(log_.all().empty());
    EXPECT_EQ(Narrow(PendingRestore.SavedEditText), "kept");
    ExpectIdle();
}

struct TTitleCase {
    const char* Name;
    const char* Title;
    const char* Saved;
};

void PrintTo(const TTitleCase& c, std::ostream* out) { *out << c.Name; }

class BrowseForFolderTitle : public TypeIntoEditChildTest, public testing::WithParamInterface<TTitleCase> {};

// With the exact title the empty string is saved in place of "report.txt", so the restore leaves
// the box empty. A different case or one trailing space is enough to count as another title, and
// the old text comes back.
TEST_P(BrowseForFolderTitle, OnlyTheExactTitleEmptiesTheRestoredBox) {
    TControls c = MakeControls("#32770", "Edit", "RichEdit20W", GetParam().Title);
    // The case depends on its host being the active window, so this is settled before the jump.
    ASSERT_EQ(GetActiveWindow(), c.Host->get());
    log_.Watch(c.Target);

    Jump(c.Host->get(), "C:\\Data", twFileDialog);
    EXPECT_EQ(Narrow(PendingRestore.SavedEditText), GetParam().Saved);
    ASSERT_TRUE(WaitForRestore());
    EXPECT_EQ(log_.StepsOf(c.Target), Concat(TypingSteps("C:\\Data"), RestoreSteps(GetParam().Saved)));
    EXPECT_EQ(WindowText(c.Target), GetParam().Saved);
    ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(Titles, BrowseForFolderTitle,
                         testing::Values(TTitleCase{"Exact", "Browse For Folder", ""},
                                         TTitleCase{"OtherCase", "Browse for folder", "report.txt"},
                                         TTitleCase{"TrailingSpace", "Browse For Folder ", "report.txt"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The second jump finds a timer running. It replaces the saved text "a.txt" with "b.txt" but
// leaves Control on the first box, so the single restore types "b.txt" there and the second box
// keeps "C:\Two".
TEST_F(TypeIntoEditChildTest, TwoQuickJumpsShareOneTimerOnTheFirstControl) {
    TTopLevelWindow first("#32770", "Open");
    HWND firstBox = MakeChild(first.get(), "Edit", "a.txt");
    TTopLevelWindow second("bosa_sdm_Mso96", "Open");
    HWND secondBox = MakeChild(second.get(), "RichEdit20W", "b.txt");
    log_.Watch(firstBox);
    log_.Watch(secondBox);

    Jump(first.get(), "C:\\One", twFileDialog);
    Jump(second.get(), "C:\\Two", twSdmDialog);
    EXPECT_EQ(Narrow(PendingRestore.SavedEditText), "b.txt");
    EXPECT_EQ(PendingRestore.Control, firstBox);
    EXPECT_FALSE(CanUnloadNow());

    ASSERT_TRUE(WaitForRestore());
    EXPECT_EQ(log_.StepsOf(firstBox), Concat(TypingSteps("C:\\One"), RestoreSteps("b.txt")));
    EXPECT_EQ(log_.StepsOf(secondBox), TypingSteps("C:\\Two"));
    ExpectIdle();
}

// The Explorer jump ends the lock that the dialog jump took, but must not touch the saved text,
// the control or the timer, so the dialog still gets "a.txt" back.
TEST_F(TypeIntoEditChildTest, ExplorerJumpWhileRestorePendingReleasesLockAndKeepsRestore) {
    TTopLevelWindow dialog("#32770", "Open");
    HWND box = MakeChild(dialog.get(), "Edit", "a.txt");
    TTopLevelWindow cabinet("CabinetWClass", "Folder");
    HWND location = MakeChild(cabinet.get(), "Edit", "");
    log_.Watch(box);

    Jump(dialog.get(), "C:\\One", twFileDialog);
    Jump(cabinet.get(), "C:\\Two", twCabinet);
    EXPECT_FALSE(DesktopIsLocked());
    EXPECT_EQ(PendingRestore.Control, box);
    EXPECT_EQ(Narrow(PendingRestore.SavedEditText), "a.txt");

    ASSERT_TRUE(WaitForRestore());
    EXPECT_EQ(log_.StepsOf(box), Concat(TypingSteps("C:\\One"), RestoreSteps("a.txt")));
    EXPECT_EQ(WindowText(location), "C:\\Two");
    ExpectIdle();
}

// The ways a pending restore can go wrong; in each the lock ends with the jump and the next
// jump starts a timer again.
TEST_F(TypeIntoEditChildTest, DialogClosingOnEnterReleasesLockAndPendingState) {
    TTopLevelWindow dialog("#32770", "Open");
    HWND box = MakeChild(dialog.get(), "Edit", "report.txt");
    log_.Watch(box);
    log_.CloseOnEnter(box);

    Jump(dialog.get(), "C:\\Data", twFileDialog);
    // The dialog is still open here, as the Enter that closes it is only posted; the next dispatch
    // delivers it.
    ASSERT_TRUE(DesktopIsLocked());
    DispatchUntil([&] { return !IsWindow(box); }, RestoreWait);
    DispatchFor(300);

    // Windows removes a window's timers together with the window, so no timer message can do the
    // cleaning up here. The lock and the pending state have to be cleared another way, without a
    // restore.
    for (const TLoggedStep& logged : log_.all()) EXPECT_NE(logged.Step.Message, UINT(WM_TIMER));
    ExpectIdle();
    ExpectNextJumpRestores();
}

TEST_F(TypeIntoEditChildTest, ControlDestroyedWhileTypingReleasesLock) {
    TTopLevelWindow dialog("#32770", "Open");
    HWND box = MakeChild(dialog.get(), "Edit", "report.txt");
    log_.Watch(box);
    log_.DestroyOn(box, WM_CHAR, 'a');  // the last character: SetTimer then has no window

    Jump(dialog.get(), "C:\\Data", twFileDialog);
    // Checked without dispatching, which shows that the box was destroyed during the jump itself,
    // by a sent character.
    EXPECT_FALSE(IsWindow(box));
    ExpectIdle();
    ExpectNextJumpRestores();
}

// SetTimer fails for a window that another thread owns. The path is typed all the same, but with
// no timer there is no restore, so it stays in the box and the lock must end with the jump.
TEST_F(TypeIntoEditChildTest, ControlOfAnotherThreadGetsNoTimerAndReleasesLock) {
    HWND host = nullptr;
    HWND box = nullptr;
    DWORD threadId = 0;
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread owner([&] {
        TTopLevelWindow window("#32770", "Open");
        host = window.get();
        box = MakeChild(host, "Edit", "report.txt");
        threadId = GetCurrentThreadId();
        // Set after the handles and the thread id are written, so the waiting test reads finished
        // values.
        SetEvent(ready);
        // The owner has to keep reading messages: those sent from the test's thread are handled
        // only while this thread is in a message call, and the sender waits for them.
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    });
    WaitForSingleObject(ready, 5000);
    CloseHandle(ready);
    ASSERT_NE(box, nullptr);

    Jump(host, "C:\\Data", twFileDialog);
    EXPECT_EQ(WindowText(box), "C:\\Data");
    ExpectIdle();
    // WM_QUIT makes GetMessageA return 0, so the loop ends and the window is destroyed by the
    // thread that created it, as Windows requires.
    PostThreadMessageA(threadId, WM_QUIT, 0, 0);
    owner.join();
    ExpectNextJumpRestores();
}

TEST_F(TypeIntoEditChildTest, KillTimerFailingEndsAfterBoundedTriesAndStillRestores) {
    TTopLevelWindow dialog("#32770", "Open");
    HWND box = MakeChild(dialog.get(), "Edit", "report.txt");
    log_.Watch(box);
    Jump(dialog.get(), "C:\\Data", twFileDialog);
    // The timer is gone, so every KillTimer of the restore fails. It goes before the queue is
    // read: a host slower than the timer's delay would have it fire with the posted Enter.
    ASSERT_TRUE(KillTimer(box, RestoreTimerIdentifier));
    // One pass over the queue delivers the posted Enter, so the typing steps are complete before
    // the restore is called by hand.
    DispatchFor(0);

    killTimerCalls = 0;
    {
        // The block keeps the patch to the one direct call, so neither the KillTimer above nor the
        // later jump is counted. The pointer is cleared while the patch still exists.
        const TImportPatch patch(GetModuleHandleW(nullptr), "user32.dll", "KillTimer",
                                reinterpret_cast<void*>(&CountedKillTimer));
        ASSERT_TRUE(patch.patched()) << "this program's import of KillTimer";
        killTimerPatch = &patch;
        RestoreEditText(box, WM_TIMER, RestoreTimerIdentifier, GetTickCount());
        killTimerPatch = nullptr;
    }
    // An exact count: fewer calls would mean giving up early, and a loop without a bound would run
    // up to the limit of 1000.
    EXPECT_EQ(killTimerCalls, KillTimerTries) << "KillTimer calls of one restore whose every kill fails";

    std::vector<TStep> restore = RestoreSteps("report.txt");
    restore.erase(restore.begin());  // called directly, not through the queue
    EXPECT_EQ(log_.StepsOf(box), Concat(TypingSteps("C:\\Data"), restore));
    EXPECT_EQ(WindowText(box), "report.txt");
    // Although every kill failed, the restore has to clear the timer id, the control and the lock,
    // or the next jump would not start a timer.
    ExpectIdle();

    // A timer that outlived its kill finds nothing pending and does nothing.
    log_.clear();
    RestoreEditText(box, WM_TIMER, RestoreTimerIdentifier, GetTickCount());
    EXPECT_TRUE(log_.all().empty());
    ExpectNextJumpRestores();
}

}  // namespace
