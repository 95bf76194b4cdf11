/*
 * Exercises the About box twice over: first as a form built on the test's own thread, then through
 * RunAboutBox and the exported entry, in other threads and other processes. The form tests check
 * layout, picture, window outline, hover looks and closing; where a page would open, a recorder
 * takes the shell's place and keeps what was asked. Modal runs go through a driver whose timers
 * look at the box from inside its own message loop and then click it shut. The later tests find
 * the box by searching the desktop's windows and click it with posted messages. Shell hook,
 * install folder, current folder and close flag are process-wide, so tests that change them must
 * not overlap.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "about/about_box.h"
#include "about/about_box_form.h"
#include "module/shared_state.h"
#include "support/bookmark_files.h"
#include "support/child_process.h"
#include "support/jex_module.h"
#include "support/pixel_region.h"
#include "support/process_resources.h"
#include "support/temp_folder.h"
#include "support/wide_text.h"

using namespace jex;
using namespace jex::ulo;

namespace {

// The box has no frame, so these serve both as the picture's size and as the window's outer size.
constexpr int PictureWidth = 266;
constexpr int PictureHeight = 288;

// One request to the shell, used both for what was recorded and for what a case expects. An
// expected call with an empty Verb means that no page may be opened.
struct TShellCall {
    std::string Verb, File, Directory;
    bool HasParameters = false;
    int Show = 0;
    // Taken at the moment of the call, so it tells whether the box was hidden before the page was
    // opened, which could not be told afterwards.
    bool BoxVisible = true;
};

// Stands in for the shell while a test runs, so no browser starts; records what was asked.
class TShellRecorder {
public:
    // Calls is static and outlives each recorder, so it is emptied here; otherwise a case would
    // count the calls of the one before it.
    TShellRecorder() {
        Calls.clear();
        about::ShellExecuteCall = &Record;
    }
    // Puts back the real function, not whatever was set before, so one recorder must not be nested
    // in another.
    ~TShellRecorder() { about::ShellExecuteCall = &ShellExecuteA; }
    static inline std::vector<TShellCall> Calls;
    // Set by the test once its form has a window. While it is null, each call is recorded with
    // BoxVisible false.
    static inline HWND WatchedBox = nullptr;

private:
    // Static because it is called through a plain function pointer, which carries no object. A
    // null string is recorded as an empty one, so an expected empty Directory matches both;
    // parameters are told only as given or not.
    static HINSTANCE WINAPI Record(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show) {
        Calls.push_back({verb ? verb : "", file ? file : "", directory ? directory : "", parameters != nullptr, show,
                         WatchedBox && IsWindowVisible(WatchedBox) != FALSE});
        // ShellExecute reports success by a value above 32, so 33 makes the caller believe that
        // the page opened.
        return reinterpret_cast<HINSTANCE>(33);
    }
};

// Swaps the process-wide install folder for one scope. The destructor restores it even when a
// failed ASSERT leaves the test early.
class TScopedInstallFolder {
public:
    explicit TScopedInstallFolder(const std::wstring& folder) : saved_(shared::InstallFolder) { shared::InstallFolder = folder; }
    ~TScopedInstallFolder() { shared::InstallFolder = saved_; }

private:
    std::wstring saved_;
};

// Reads the font the label uses at this moment, so calls before and after a hover can be compared.
// The label keeps its font; only a description is copied out.
LOGFONTA FontOf(HWND label) {
    LOGFONTA font = {};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0)), sizeof(font), &font);
    return font;
}

// Posted, not sent: the click waits in the queue, so it can be placed before the modal loop starts
// and is then handled inside it. It also works for a window of another thread or process.
void PostClick(HWND window) {
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

// Runs the box's modal loop on this thread. Once the messages waiting in the queue have been
// handled, a timer notes whether the box is still shown and clicks its "X"; a second timer
// ends a loop that the click did not end.
struct TModalRun {
    // Stays false when the loop ends before the check timer fires, which is how a click that
    // closes the box at once shows up.
    bool ShownAtCheck = false;
    int CloseRequestsAtCheck = 0;
    bool Returned = false;
};

// The state is static because a timer callback without a window gets no pointer of the caller's.
// Only one run can therefore be under way at a time.
class TModalDriver {
public:
    // Wraps the form's own close handler, runs the loop and returns what the timers noted. The
    // form must outlive the call; its OnClose stays wrapped afterwards.
    static TModalRun Run(TAboutBoxForm& form) {
        form_ = &form;
        run_ = {};
        closeRequests_ = 0;
        const auto formClose = form.OnClose;
        // Counts the request first, then lets the form's own handler decide, so counting does not
        // change whether the box closes. The original handler is captured by value and lives as
        // long as the wrapper.
        form.OnClose = [formClose](TCloseAction& action) {
            ++closeRequests_;
            formClose(action);
        };
        // Windows hands out timer messages only when no posted message is waiting, so whatever the
        // test posted earlier is handled before Check looks. With a null window the system picks
        // the timer's id, so the returned value is what KillTimer needs.
        const UINT_PTR check = SetTimer(nullptr, 0, 300, &Check);
        const UINT_PTR rescue = SetTimer(nullptr, 0, 10000, &Rescue);
        form.ShowModal();
        run_.Returned = true;
        // Either timer may still be pending when the loop ends. Left running, it could fire in a
        // later run's loop and act on that form.
        KillTimer(nullptr, check);
        KillTimer(nullptr, rescue);
        return run_;
    }

private:
    // A timer repeats until it is killed, so it removes itself first. The state is noted before
    // the click, since the click is meant to change it.
    static void CALLBACK Check(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        run_.ShownAtCheck = IsWindowVisible(form_->Handle()) != FALSE;
        run_.CloseRequestsAtCheck = closeRequests_;
        PostClick(form_->lbClose->Handle());
    }
    // Keeps a box that ignores its click from hanging the whole test run. ADD_FAILURE records the
    // failure without returning, so the closing below still happens.
    static void CALLBACK Rescue(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        ADD_FAILURE() << "the box did not close";
        // Must come before Close: without this flag the form's handler would be free to refuse the
        // request like one from outside.
        about::CloseRequested = true;
        form_->Close();
    }
    static inline TAboutBoxForm* form_ = nullptr;
    static inline TModalRun run_;
    static inline int closeRequests_ = 0;
};

TEST(AboutBoxForm, IsBuiltFromItsLayout) {
    TAboutBoxForm form;
    const HWND window = form.Handle();
    char caption[64] = "";
    GetWindowTextA(window, caption, sizeof(caption));
    EXPECT_STREQ(caption, "About");
    const auto style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    EXPECT_TRUE(style & WS_POPUP);
    // WS_CAPTION is itself made of two bits, border and dialog frame, so comparing the masked
    // style with zero demands that none of them is set, not just that the full caption is absent.
    EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME | WS_DLGFRAME), 0u);
    EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    RECT bounds;
    GetWindowRect(window, &bounds);
    EXPECT_EQ(bounds.right - bounds.left, PictureWidth);
    EXPECT_EQ(bounds.bottom - bounds.top, PictureHeight);
    EXPECT_FALSE(about::CloseRequested);

    // Positions are in the parent's coordinates. A negative font height means the height of the
    // characters in pixels, without the leading that a positive one would include.
    const struct {
        TLabel* Label;
        const char* Caption;
        POINT At;
        const char* Face;
        LONG Height;
        bool Bold;
        bool Hand;
    } labels[] = {
        {form.lbProduct, "Jex v3.0", {111, 64}, "Tahoma", -11, false, false},
        {form.lbCompany, "jex.example", {170, 75}, "Tahoma", -11, false, true},
        {form.lbHelp, "HELP", {219, 160}, "Verdana", -11, true, true},
        {form.lbClose, "X", {246, 21}, "Comic Sans MS", -19, true, false},
    };
    for (const auto& l : labels) {
        ASSERT_NE(l.Label, nullptr);
        char text[64] = "";
        GetWindowTextA(l.Label->Handle(), text, sizeof(text));
        EXPECT_STREQ(text, l.Caption);
        const RECT at = test::BoundsInParent(l.Label->Handle());
        EXPECT_EQ(at.left, l.At.x) << l.Caption;
        EXPECT_EQ(at.top, l.At.y) << l.Caption;
        const LOGFONTA font = FontOf(l.Label->Handle());
        EXPECT_STREQ(font.lfFaceName, l.Face);
        EXPECT_EQ(font.lfHeight, l.Height) << l.Caption;
        EXPECT_EQ(font.lfWeight >= FW_BOLD, l.Bold) << l.Caption;
        EXPECT_FALSE(font.lfUnderline) << l.Caption;
        // Starts from the arrow, so a hand left by the label before cannot pass for this one's.
        // The message is sent by hand because the real pointer is not over the label.
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        SendMessageA(l.Label->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(l.Label->Handle()),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        // System cursors are shared, so loading the same one again gives the same handle and the
        // handles can be compared.
        EXPECT_EQ(GetCursor() == LoadCursorA(nullptr, IDC_HAND), l.Hand) << l.Caption;
    }

    // The close mark's hint comes from a tooltip window owned by the box.
    const HWND tip = FindWindowA(TOOLTIPS_CLASSA, nullptr);
    // The search covers the whole desktop and returns the first tooltip it meets; the owner check
    // that follows proves that it belongs to this box.
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(GetWindow(tip, GW_OWNER), window);
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    char hint[64] = "";
    TOOLINFOA tool = {};
    // The size without the structure's last field, which older versions of the common controls
    // accept too. A tool is found by the pair hwnd and uId, and here the id is the label's window
    // handle.
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    tool.hwnd = window;
    tool.uId = reinterpret_cast<UINT_PTR>(form.lbClose->Handle());
    tool.lpszText = hint;
    SendMessageA(tip, TTM_GETTEXTA, sizeof(hint), reinterpret_cast<LPARAM>(&tool));
    EXPECT_STREQ(hint, " Close ");
}

TEST(AboutBoxForm, ShowsCentredAndOnTop) {
    TAboutBoxForm form;
    form.Show();
    EXPECT_TRUE(IsWindowVisible(form.Handle()));
    EXPECT_TRUE(GetWindowLongA(form.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    RECT bounds;
    GetWindowRect(form.Handle(), &bounds);
    // Whole-number division as in the form: on a screen of 1024 by 768 the box stands at (1024 -
    // 266) / 2 = 379 and (768 - 288) / 2 = 240.
    EXPECT_EQ(bounds.left, (GetSystemMetrics(SM_CXSCREEN) - PictureWidth) / 2);
    EXPECT_EQ(bounds.top, (GetSystemMetrics(SM_CYSCREEN) - PictureHeight) / 2);
}

// The picture is stored with a palette and run-length encoded, for the module's size; the
// see-through yellow must be exactly one of its colours.
TEST(AboutBoxForm, PictureIsStoredCompressedWithPureYellowInItsPalette) {
    HRSRC found = FindResourceA(shared::ModuleInstance, "ABOUTPICTURE", MAKEINTRESOURCEA(2));  // RT_BITMAP
    ASSERT_TRUE(found);
    // A bitmap resource holds no file header: it begins with the info header, and the palette
    // follows directly. The memory belongs to the loaded module and is not freed.
    const auto* info = static_cast<const BITMAPINFO*>(LockResource(LoadResource(shared::ModuleInstance, found)));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->bmiHeader.biWidth, PictureWidth);
    EXPECT_EQ(info->bmiHeader.biHeight, PictureHeight);
    EXPECT_EQ(info->bmiHeader.biBitCount, 8);
    EXPECT_EQ(info->bmiHeader.biCompression, static_cast<DWORD>(BI_RLE8));
    // With its words about 9 KB; at 24 bits a pixel it would be 230 KB.
    EXPECT_LT(SizeofResource(shared::ModuleInstance, found), 10240u);
    // Only entry 0 is looked at, so the yellow must be the first colour of the palette. The match
    // is exact: a shade off by one would stay visible in the window.
    const RGBQUAD& first = info->bmiColors[0];
    EXPECT_EQ(RGB(first.rgbRed, first.rgbGreen, first.rgbBlue), RGB(255, 255, 0));
}

TEST(AboutBoxForm, PictureIsDecodedIntoADibSection) {
    const unique_hbitmap picture = LoadBitmapResourceAsDib(shared::ModuleInstance, "ABOUTPICTURE");
    ASSERT_TRUE(picture);
    DIBSECTION info = {};
    // GetObject fills the whole DIBSECTION only for a bitmap that is one; for a device-dependent
    // bitmap it returns the smaller size of a BITMAP, and the test stops here.
    ASSERT_EQ(GetObjectA(picture.get(), sizeof(info), &info), static_cast<int>(sizeof(info)));
    EXPECT_EQ(info.dsBm.bmWidth, PictureWidth);
    EXPECT_EQ(info.dsBm.bmHeight, PictureHeight);
    // The resource has 8 bits a pixel, so this shows that the palette was resolved while decoding.
    EXPECT_EQ(info.dsBm.bmBitsPixel, 24);
    // A name that is not in the module gives an empty handle.
    EXPECT_FALSE(LoadBitmapResourceAsDib(shared::ModuleInstance, "NOSUCHPICTURE"));
}

TEST(AboutBoxForm, WindowIsCutToThePicturesNonYellowPixels) {
    // Decoded by the system's loader (a device-dependent bitmap), not by the picture control's.
    const unique_hbitmap picture(
        static_cast<HBITMAP>(LoadImageA(shared::ModuleInstance, "ABOUTPICTURE", IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR)));
    ASSERT_TRUE(picture);

    TAboutBoxForm form;
    const unique_hrgn region = test::WindowRegion(form.Handle());
    ASSERT_TRUE(region);
    // Built from the pixels one by one, with an exact comparison, so a colour merely close to
    // yellow still belongs to the window.
    const unique_hrgn expected =
        test::RegionOfPixels(picture.get(), [](COLORREF pixel) { return pixel != RGB(255, 255, 0); });
    EXPECT_TRUE(test::SameRegion(region.get(), expected.get()));
    // The outline: the panel, the banner reaching past its left edge, lone pixels beside it.
    EXPECT_TRUE(PtInRegion(region.get(), 21, 20));
    // Fixed points guard against both regions being wrong in the same way, such as both empty.
    // They count from the window's top left corner.
    EXPECT_TRUE(PtInRegion(region.get(), 263, 285));
    EXPECT_FALSE(PtInRegion(region.get(), 264, 100));
    EXPECT_TRUE(PtInRegion(region.get(), 1, 35));
    EXPECT_FALSE(PtInRegion(region.get(), 10, 60));
    EXPECT_FALSE(PtInRegion(region.get(), 0, 0));
}

TEST(AboutBoxForm, HoverEffectsLastUntilThePointerReachesThePicture) {
    TAboutBoxForm form;
    // Sent straight to the control, so the test neither moves the real pointer nor depends on
    // where it is.
    const auto moveOver = [](TControl* control) { SendMessageA(control->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(1, 1)); };

    moveOver(form.lbClose);
    // The close mark grows from 19 to 21 pixels and its left edge moves from 246 to 244.
    EXPECT_EQ(FontOf(form.lbClose->Handle()).lfHeight, -21);
    EXPECT_EQ(test::BoundsInParent(form.lbClose->Handle()).left, 244);
    moveOver(form.lbCompany);
    EXPECT_TRUE(FontOf(form.lbCompany->Handle()).lfUnderline);
    moveOver(form.lbHelp);
    EXPECT_TRUE(FontOf(form.lbHelp->Handle()).lfUnderline);
    // The help label is bold at rest, so its hover look must add the underline without dropping
    // the weight.
    EXPECT_GE(FontOf(form.lbHelp->Handle()).lfWeight, FW_BOLD);
    // Moving from one label to another leaves the first one's look in place.
    EXPECT_TRUE(FontOf(form.lbCompany->Handle()).lfUnderline);
    EXPECT_EQ(FontOf(form.lbClose->Handle()).lfHeight, -21);

    // Reaching the picture undoes all three looks at once, position included; the help label must
    // keep its own bold.
    moveOver(form.UloImageForm);
    EXPECT_EQ(FontOf(form.lbClose->Handle()).lfHeight, -19);
    EXPECT_EQ(test::BoundsInParent(form.lbClose->Handle()).left, 246);
    EXPECT_FALSE(FontOf(form.lbCompany->Handle()).lfUnderline);
    EXPECT_FALSE(FontOf(form.lbHelp->Handle()).lfUnderline);
    EXPECT_GE(FontOf(form.lbHelp->Handle()).lfWeight, FW_BOLD);
}

TEST(AboutBoxForm, RefusesEveryCloseRequestButItsOwnLabels) {
    // The key message's last value packs a repeat count of 1, scan code 0x3E for F4 in bits 16 to
    // 23 and bit 29, which says that Alt is down: 0x203E0001 in all.
    const struct {
        const char* Name;
        UINT Message;
        WPARAM WParam;
        LPARAM LParam;
    } requests[] = {
        {"WM_CLOSE", WM_CLOSE, 0, 0},
        {"SC_CLOSE", WM_SYSCOMMAND, SC_CLOSE, 0},
        {"Alt+F4", WM_SYSKEYDOWN, VK_F4, static_cast<LPARAM>(0x20000001 | (0x3E << 16))},
    };
    const TShellRecorder shell;
    for (const auto& request : requests) {
        // A new form for each request. The pass before ended with a click on the close mark, so
        // this also shows that its permission to close does not carry over.
        TAboutBoxForm form;
        PostMessageA(form.Handle(), request.Message, request.WParam, request.LParam);
        const TModalRun run = TModalDriver::Run(form);
        EXPECT_TRUE(run.ShownAtCheck) << request.Name;
        // Proves that the request reached the close handler. Without it, a message lost on the way
        // would look just like a refusal.
        EXPECT_GE(run.CloseRequestsAtCheck, 1) << request.Name;
        EXPECT_TRUE(run.Returned) << request.Name;
    }
    EXPECT_TRUE(TShellRecorder::Calls.empty());
}

// In each case with an install folder, the current folder is of the other kind: where one has the
// page the other has not. Looking in the wrong folder therefore gives a different call and fails
// the case.
TEST(AboutBoxForm, LinksHideTheBoxOpenTheirPageAndClose) {
    test::TTempFolder install;
    install.MakeFolder("Tour");
    install.MakeFile("Tour\\index.html", "<html></html>");
    test::TTempFolder bare;
    // The help page stands in this folder too, but the shell's ANSI entry cannot name it.
    const std::wstring outsideCodePage = test::Widen(bare.path()) + L"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac\\";
    ASSERT_TRUE(test::MakeFolder(outsideCodePage) && test::MakeFolder(outsideCodePage + L"Tour"));
    ASSERT_TRUE(test::WriteFileBytes(outsideCodePage + L"Tour\\index.html", "<html></html>"));
    const std::wstring installed = test::Widen(install.path());
    const std::wstring unhelpful = test::Widen(bare.path());
    const struct {
        const char* Name;
        // A pointer to member, because each case builds its own form and the label does not exist
        // yet when the table is filled.
        TLabel* TAboutBoxForm::*Label;
        std::wstring InstallFolder;
        std::string CurrentFolder;
        TShellCall Expected;
    } cases[] = {
        {"close mark", &TAboutBoxForm::lbClose, installed, bare.path(), {}},
        {"web site", &TAboutBoxForm::lbCompany, installed, bare.path(),
         {"open", WebAddress, "", false, SW_SHOWMAXIMIZED, false}},
        {"help page", &TAboutBoxForm::lbHelp, installed, bare.path(),
         {"open", "Tour\\index.html", install.path(), false, SW_SHOWMAXIMIZED, false}},
        {"help without a page", &TAboutBoxForm::lbHelp, unhelpful, install.path(),
         {"open", WebAddress, "", false, SW_SHOWMAXIMIZED, false}},
        {"help in a folder outside the code page", &TAboutBoxForm::lbHelp, outsideCodePage, install.path(),
         {"open", WebAddress, "", false, SW_SHOWMAXIMIZED, false}},
        // No install folder: the page is looked for, and opened, in the current folder.
        {"help page in the current folder", &TAboutBoxForm::lbHelp, L"", install.path(),
         {"open", "Tour\\index.html", "", false, SW_SHOWMAXIMIZED, false}},
        {"help without a page in the current folder", &TAboutBoxForm::lbHelp, L"", bare.path(),
         {"open", WebAddress, "", false, SW_SHOWMAXIMIZED, false}},
    };
    char savedCurrent[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, savedCurrent);
    for (const auto& c : cases) {
        // Both folders are in place before the form is built and clicked. The recorder is made
        // before the form and so destroyed after it, which keeps the real shell out of reach for
        // the form's whole life.
        const TScopedInstallFolder folder(c.InstallFolder);
        SetCurrentDirectoryA(c.CurrentFolder.c_str());
        const TShellRecorder shell;
        TAboutBoxForm form;
        TShellRecorder::WatchedBox = form.Handle();
        // Waits in the queue until the modal loop starts. If it closes the box, the loop ends
        // before the 300 ms check, so ShownAtCheck stays false.
        PostClick((form.*c.Label)->Handle());
        const TModalRun run = TModalDriver::Run(form);
        EXPECT_FALSE(run.ShownAtCheck) << c.Name << ": the click did not close the box";
        EXPECT_TRUE(about::CloseRequested) << c.Name;
        if (c.Expected.Verb.empty()) {
            EXPECT_TRUE(TShellRecorder::Calls.empty()) << c.Name;
            continue;
        }
        // Exactly one call: a help page that opens must not be followed by the web site as well.
        // The check also guards the access to the first element.
        ASSERT_EQ(TShellRecorder::Calls.size(), 1u) << c.Name;
        const TShellCall& call = TShellRecorder::Calls[0];
        EXPECT_EQ(call.Verb, c.Expected.Verb) << c.Name;
        EXPECT_EQ(call.File, c.Expected.File) << c.Name;
        EXPECT_EQ(call.Directory, c.Expected.Directory) << c.Name;
        EXPECT_FALSE(call.HasParameters) << c.Name;
        EXPECT_EQ(call.Show, SW_SHOWMAXIMIZED) << c.Name;
        EXPECT_FALSE(call.BoxVisible) << c.Name << ": the box was still shown";
    }
    SetCurrentDirectoryA(savedCurrent);
    // The last form is gone, and Windows may give its handle to another window.
    TShellRecorder::WatchedBox = nullptr;
}

// --- RunAboutBox and the exported entry ---

struct TBoxSearch {
    // Zero takes in the boxes of every process.
    DWORD ProcessId;
    std::vector<HWND> Found;
};

BOOL CALLBACK CollectAboutBox(HWND window, LPARAM data) {
    auto& search = *reinterpret_cast<TBoxSearch*>(data);
    char className[64] = "", title[64] = "";
    GetClassNameA(window, className, sizeof(className));
    // For a window of another process this reads the caption the system keeps, without sending a
    // message, so a process that does not respond cannot block the search.
    GetWindowTextA(window, title, sizeof(title));
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (std::string(className) == FormClassName && std::string(title) == "About" && IsWindowVisible(window) &&
        (!search.ProcessId || owner == search.ProcessId))
        search.Found.push_back(window);
    // Goes on after a match, so that a second box would be found and counted.
    return TRUE;
}

// Visible About boxes of one process, or of every process.
std::vector<HWND> AboutBoxes(DWORD processId = 0) {
    TBoxSearch search{processId, {}};
    EnumWindows(&CollectAboutBox, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

// Looks up to 200 times, 50 ms apart, so it gives up with null after about 10 seconds. The box is
// made on another thread or in another process, and nothing signals when it is shown.
HWND WaitForAboutBox(DWORD processId = 0) {
    for (int i = 0; i < 200; ++i) {
        const auto boxes = AboutBoxes(processId);
        if (!boxes.empty()) return boxes.front();
        Sleep(50);
    }
    return nullptr;
}

// Finds the close mark by its class and caption among the box's direct children, since a box in
// another process offers no form object to ask.
void ClickClose(HWND box) { PostClick(FindWindowExA(box, nullptr, ControlClassName, "X")); }

// RunAboutBox returns only when its box has closed, so it runs on a thread of its own while the
// test looks at the box and clicks it.
DWORD WINAPI RunAboutBoxThread(void*) {
    RunAboutBox();
    return 0;
}

std::string ShowAboutBoxCommand() { return "rundll32.exe " + test::Quoted(test::BuiltModulePath()) + ",ShowAboutBox"; }

TEST(RunAboutBox, ShowsOneBoxAtATimeAcrossProcesses) {
    const unique_handle first(CreateThread(nullptr, 0, &RunAboutBoxThread, nullptr, 0, nullptr));
    const HWND box = WaitForAboutBox(GetCurrentProcessId());
    ASSERT_NE(box, nullptr);

    // A second call, on this thread and from another process, returns at once.
    const unique_handle second(CreateThread(nullptr, 0, &RunAboutBoxThread, nullptr, 0, nullptr));
    // The first box is still open here, so a second call that waited for it would run into this
    // time limit.
    EXPECT_EQ(WaitForSingleObject(second.get(), 10000), WAIT_OBJECT_0);
    const test::TProcessResult other = test::RunProcess(ShowAboutBoxCommand(), 30000);
    EXPECT_TRUE(other.Started);
    EXPECT_TRUE(other.Finished);
    // Counted over all processes, so a box shown by the other process would count too.
    EXPECT_EQ(AboutBoxes().size(), 1u);
    EXPECT_TRUE(IsWindowVisible(box));

    ClickClose(box);
    ASSERT_EQ(WaitForSingleObject(first.get(), 10000), WAIT_OBJECT_0);
    // A named mutex exists as long as some handle to it is open. Failing to open it shows that the
    // closed box, and both refused calls, let go of theirs.
    EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "About Jex"), nullptr);

    // Once it has closed, the exported entry shows a box again, in its own process.
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    std::string command = ShowAboutBoxCommand();
    // Started directly, not through RunProcess as above, because the test has to click the box
    // while the process is still running.
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    const unique_handle processHandle(process.hProcess);
    const unique_handle threadHandle(process.hThread);
    const HWND shown = WaitForAboutBox(process.dwProcessId);
    ASSERT_NE(shown, nullptr);
    const unique_hrgn region = test::WindowRegion(shown);
    EXPECT_TRUE(region);
    ClickClose(shown);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 20000), WAIT_OBJECT_0);
    // Starts at 1 so that a failed query cannot pass for a clean exit.
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u);
}

using TShowAboutBoxFn = void(CALLBACK*)(HWND, HINSTANCE, LPSTR, int);

struct TExportCall {
    TShowAboutBoxFn Entry;
};

DWORD WINAPI ShowAboutBoxThread(void* data) {
    // An array, because the entry takes a pointer to writable text and a literal is not writable.
    char text[] = "any text at all";
    // The handles are made up and the show value is negative; the box must still appear as usual.
    static_cast<TExportCall*>(data)->Entry(reinterpret_cast<HWND>(0x1234), reinterpret_cast<HINSTANCE>(0x5678), text, -7);
    return 0;
}

TEST(RunAboutBox, ExportIgnoresItsArguments) {
    const test::TJexModule module;
    ASSERT_TRUE(module.loaded());
    TExportCall call{reinterpret_cast<TShowAboutBoxFn>(reinterpret_cast<void*>(GetProcAddress(module.handle(), "ShowAboutBox")))};
    ASSERT_NE(call.Entry, nullptr);
    const unique_handle thread(CreateThread(nullptr, 0, &ShowAboutBoxThread, &call, 0, nullptr));
    const HWND box = WaitForAboutBox(GetCurrentProcessId());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(test::WindowRegion(box));
    ClickClose(box);
    // The thread runs the module's code and reads call from this test's stack, so it has to end
    // before the test does.
    EXPECT_EQ(WaitForSingleObject(thread.get(), 10000), WAIT_OBJECT_0);
}

// A copy of the module whose About picture is no picture: the error is raised inside the
// module, unwinds through the half-built form, which takes its windows and classes with it,
// and is caught at the exported entry, which returns to rundll32 as if the box had closed.
TEST(RunAboutBox, AnErrorWhileTheBoxIsBuiltEndsTheEntryQuietly) {
    const test::TTempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    const std::string module = temp / "jex.dll";
    ASSERT_TRUE(CopyFileA(test::BuiltModulePath().c_str(), module.c_str(), FALSE));
    // FALSE keeps the resources already in the copy, so nothing but the picture changes.
    const HANDLE update = BeginUpdateResourceA(module.c_str(), FALSE);
    ASSERT_NE(update, nullptr);
    static char notAPicture[] = "not a picture";
    // A resource is replaced only when type, name and language all match; with another language a
    // second one would be added beside it.
    ASSERT_TRUE(UpdateResourceA(update, MAKEINTRESOURCEA(2), "ABOUTPICTURE", MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                notAPicture, sizeof notAPicture));  // RT_BITMAP
    // The copy is changed only here; FALSE means write the update, not discard it.
    ASSERT_TRUE(EndUpdateResourceA(update, FALSE));

    const test::TProcessResult run = test::RunProcess("rundll32.exe " + test::Quoted(module) + ",ShowAboutBox", 30000);
    ASSERT_TRUE(run.Started);
    EXPECT_TRUE(run.Finished) << "rundll32 was still running after 30 s";
    EXPECT_EQ(run.ExitCode, 0u) << "the error did not end at the entry; rundll32 printed:\n" << run.Output;
}

TEST(RunAboutBox, LeavesNothingBehind) {
    // One whole life of a box. If no box appears, the result is false at once, without waiting for
    // the thread.
    const auto runOnce = [] {
        const unique_handle thread(CreateThread(nullptr, 0, &RunAboutBoxThread, nullptr, 0, nullptr));
        const HWND box = WaitForAboutBox(GetCurrentProcessId());
        if (box) ClickClose(box);
        return box && WaitForSingleObject(thread.get(), 10000) == WAIT_OBJECT_0;
    };
    // The first run is left out of the count: what a process sets up once and keeps, such as
    // loaded libraries, would otherwise look like a leak.
    ASSERT_TRUE(runOnce());
    const test::TProcessResources before = test::MeasureProcessResources();
    // Three runs, so that something lost in each shows as a difference of three or more.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(runOnce());
    // Wine frees an ended thread's windows a little later, on a loaded machine visibly so.
    test::TProcessResources after = test::MeasureProcessResources();
    // Waits at most 60 times 50 ms, 3 seconds, and stops as soon as the count matches. A real leak
    // does not go away and still fails below.
    for (int wait = 0; wait < 60 && after.UserObjects != before.UserObjects; ++wait) {
        Sleep(50);
        after = test::MeasureProcessResources();
    }
    EXPECT_EQ(after.GdiObjects, before.GdiObjects);
    EXPECT_EQ(after.UserObjects, before.UserObjects);
    EXPECT_EQ(after.Handles, before.Handles);
    EXPECT_TRUE(AboutBoxes().empty());
}

}  // namespace
