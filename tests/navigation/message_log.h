#pragma once
// Records the messages that reach real controls, in order, each with its parameters and
// whether it came through the message queue (posted) or straight to the window (sent).
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

namespace jex::test {

struct TStep {
    UINT Message;
    WPARAM WParam;
    LPARAM LParam;
    bool Posted;
    bool operator==(const TStep&) const = default;
};
void PrintTo(const TStep& step, std::ostream* out);

struct TLoggedStep {
    HWND Window;
    TStep Step;
};

// One log at a time per thread: its queue hook has no context of its own.
class TMessageLog {
public:
    TMessageLog();
    ~TMessageLog();
    TMessageLog(const TMessageLog&) = delete;
    TMessageLog& operator=(const TMessageLog&) = delete;

    // Subclasses the control (ANSI, so characters are seen as sent through SendMessageA).
    void Watch(HWND control);
    // Subclasses it through the wide functions: the control stays a Unicode window and sees
    // characters as UTF-16 code units.
    void WatchWide(HWND control);
    // Destroys the control's top-level window when the Enter key reaches it, as a dialog that
    // closes on Enter does.
    void CloseOnEnter(HWND control);
    // Destroys the control when this message reaches it.
    void DestroyOn(HWND control, UINT message, WPARAM wParam);

    std::vector<TStep> StepsOf(HWND control) const;
    const std::vector<TLoggedStep>& all() const noexcept { return steps_; }
    void clear() { steps_.clear(); }

    struct TWatched {
        HWND Control;
        WNDPROC Previous;
        UINT DestroyOn;
        WPARAM DestroyOnWParam;
        bool CloseTopLevel;
        bool Wide = false;
    };

private:
    friend LRESULT CALLBACK LoggingWindowProc(HWND, UINT, WPARAM, LPARAM);
    friend LRESULT CALLBACK WideLoggingWindowProc(HWND, UINT, WPARAM, LPARAM);
    friend LRESULT CALLBACK QueueHook(int, WPARAM, LPARAM);
    TWatched* find(HWND control);

    HHOOK hook_ = nullptr;
    std::vector<TWatched> watched_;
    std::vector<TLoggedStep> steps_;
    MSG lastFromQueue_{};
};

// The messages the typing sequence sends, as a log shows them.
std::vector<TStep> TypingSteps(const std::string& path);
// The same for a path typed as UTF-16 code units.
std::vector<TStep> TypingSteps(const std::wstring& path);
// The timer message and what RestoreEditText sends after it.
std::vector<TStep> RestoreSteps(const std::string& saved);
std::vector<TStep> RestoreSteps(const std::wstring& saved);
// What has arrived before the thread's queue is dispatched.
std::vector<TStep> SentOnly(std::vector<TStep> steps);
std::vector<TStep> Concat(std::vector<TStep> first, const std::vector<TStep>& second);

}  // namespace jex::test
