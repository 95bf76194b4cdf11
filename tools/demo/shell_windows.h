#pragma once
// The real windows the session drives: an Explorer-style open dialog on a thread of this
// process and a `wine explorer` window in a process of its own, both with the menu hook.
#include <windows.h>

#include <string>

#include "platform/unique_handle.h"
#include "window_search.h"

namespace jex::demo {

// Right-clicks the empty background of the list of a shell view, as a person would.
bool RightClickViewBackground(HWND root);
HWND ShellViewOf(HWND root);

class TFileDialog {
public:
    explicit TFileDialog(std::string startFolder, std::string title);
    ~TFileDialog();
    TFileDialog(const TFileDialog&) = delete;
    TFileDialog& operator=(const TFileDialog&) = delete;

    // The dialog window once it has finished starting, or null after 10 s.
    HWND window() const noexcept { return dialog_; }
    HWND FileNameBox() const;
    std::string FolderPath() const;  // CDM_GETFOLDERPATH
    std::string FileName() const;    // CDM_GETSPEC
    // Cancels the dialog and waits for its thread.
    bool Close();
    // Waits for a person to close it.
    void WaitUntilClosed();

private:
    std::string Ask(UINT message) const;
    static DWORD WINAPI Run(void* self);
    static UINT_PTR CALLBACK Hook(HWND hookDialog, UINT message, WPARAM wParam, LPARAM lParam);

    std::string startFolder_;
    std::string title_;
    HWND dialog_ = nullptr;
    unique_handle ready_;
    unique_handle thread_;
};

class TExplorerWindow {
public:
    explicit TExplorerWindow(const std::string& folder);
    ~TExplorerWindow();
    TExplorerWindow(const TExplorerWindow&) = delete;
    TExplorerWindow& operator=(const TExplorerWindow&) = delete;

    // The explorer window, once it shows the folder, or null after 15 s.
    HWND window() const noexcept { return window_; }
    std::string Title() const;
    bool Close();

private:
    HWND window_ = nullptr;
    HHOOK hook_ = nullptr;
    unique_handle process_;
};


}  // namespace jex::demo
