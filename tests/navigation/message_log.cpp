/*
 * Records, in order, the input messages that reach watched controls, and builds the step lists
 * such a recording is compared with. Each watched control has its window procedure replaced by one
 * that notes the message and passes it on to the previous procedure. A message hook on the same
 * thread runs earlier, when a message leaves the queue, and remembers it so that the procedure can
 * tell posted from sent. Both reach the log through one file-wide pointer, which the log's
 * constructor sets and its destructor clears.
 */
#include "message_log.h"

#include <algorithm>
#include <type_traits>

#include "navigation/pending_restore.h"
#include "navigation/type_into_window.h"

namespace jex::test {
namespace {

// Hooks and window procedures carry no user pointer here, so they find the log through this. It
// holds a single log, so one may live at a time; null makes the hook record nothing.
TMessageLog* current = nullptr;

// Messages outside this list are still delivered, just not recorded. WM_TIMER is absent because
// QueueHook records it.
bool Logged(UINT message) {
    switch (message) {
        case EM_SETSEL:
        case WM_CLEAR:
        case WM_SETTEXT:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_CHAR:
        case WM_KEYDOWN:
        case WM_KEYUP:
            return true;
        default:
            return false;
    }
}

const char* MessageName(UINT message) {
    switch (message) {
        case EM_SETSEL: return "EM_SETSEL";
        case WM_CLEAR: return "WM_CLEAR";
        case WM_SETTEXT: return "WM_SETTEXT";
        case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
        case WM_LBUTTONUP: return "WM_LBUTTONUP";
        case WM_CHAR: return "WM_CHAR";
        case WM_KEYDOWN: return "WM_KEYDOWN";
        case WM_KEYUP: return "WM_KEYUP";
        case WM_TIMER: return "WM_TIMER";
        default: return "?";
    }
}

template <typename Char>
std::vector<TStep> CharacterSteps(const std::basic_string<Char>& text) {
    std::vector<TStep> steps;
    for (const Char c : text) {
        // Where char is signed, a byte such as 0xE9 would widen to a huge WPARAM and a negative
        // LPARAM; going through the unsigned type gives 233 in both.
        const auto code = static_cast<std::make_unsigned_t<Char>>(c);
        steps.push_back({WM_CHAR, code, static_cast<LPARAM>(code), false});
    }
    return steps;
}

// The path "ab" gives eight steps: four to empty and click the control, two characters, then Enter
// down and up, the last two posted.
template <typename Char>
std::vector<TStep> TypingStepsOf(const std::basic_string<Char>& path) {
    std::vector<TStep> steps{{EM_SETSEL, 0, -1, false},
                            {WM_CLEAR, 0, 0, false},
                            {WM_LBUTTONDOWN, 0, 0, false},
                            {WM_LBUTTONUP, 0, 0, false}};
    steps = Concat(steps, CharacterSteps(path));
    steps.push_back({WM_KEYDOWN, VK_RETURN, 0, true});
    steps.push_back({WM_KEYUP, VK_RETURN, 0, true});
    return steps;
}

// An empty saved text skips the characters and the second selection, leaving six steps; "ab" gives
// nine.
template <typename Char>
std::vector<TStep> RestoreStepsOf(const std::basic_string<Char>& saved) {
    std::vector<TStep> steps{{WM_TIMER, RestoreTimerIdentifier, 0, true},
                            {WM_LBUTTONDOWN, 0, 0, false},
                            {WM_LBUTTONUP, 0, 0, false},
                            {EM_SETSEL, 0, -1, false},
                            {WM_CLEAR, 0, 0, false}};
    if (!saved.empty()) {
        steps = Concat(steps, CharacterSteps(saved));
        steps.push_back({EM_SETSEL, 0, -1, false});
    }
    steps.push_back({WM_CHAR, 27, 0, false});
    return steps;
}

}  // namespace

void PrintTo(const TStep& step, std::ostream* out) {
    *out << "{" << MessageName(step.Message) << ", " << step.WParam << ", " << step.LParam << ", "
         << (step.Posted ? "posted" : "sent") << "}";
}

LRESULT CALLBACK QueueHook(int code, WPARAM removal, LPARAM lParam) {
    // A peek that leaves the message in the queue also runs the hook; counting removals alone
    // keeps a timer from being logged twice.
    if (code == HC_ACTION && removal == PM_REMOVE && current) {
        const MSG& msg = *reinterpret_cast<const MSG*>(lParam);
        current->lastFromQueue_ = msg;
        // A timer with a procedure never reaches the window procedure: log it here. Its lParam
        // is left out: Wine passes a handle for the procedure, not its address.
        if (msg.message == WM_TIMER && current->find(msg.hwnd))
            current->steps_.push_back({msg.hwnd, {WM_TIMER, msg.wParam, 0, true}});
    }
    return CallNextHookEx(nullptr, code, removal, lParam);
}

namespace {

// The previous procedure may be a handle rather than an address, valid just for CallWindowProc,
// and the A or W form must match the one it was fetched with.
LRESULT CallPrevious(const TMessageLog::TWatched& watched, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return watched.Wide ? CallWindowProcW(watched.Previous, window, message, wParam, lParam)
                        : CallWindowProcA(watched.Previous, window, message, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK LoggingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

LRESULT CALLBACK WideLoggingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!current || !current->find(window)) return DefWindowProcW(window, message, wParam, lParam);
    return LoggingWindowProc(window, message, wParam, lParam);
}

LRESULT CALLBACK LoggingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TMessageLog::TWatched* watched = current ? current->find(window) : nullptr;
    if (!watched) return DefWindowProcA(window, message, wParam, lParam);
    if (Logged(message)) {
        MSG& queued = current->lastFromQueue_;
        // A sent message bypasses the queue, so it counts as posted only if window, message and
        // both parameters equal the last one taken from it.
        const bool posted = queued.hwnd == window && queued.message == message && queued.wParam == wParam &&
                            queued.lParam == lParam;
        // The match is used up, so an identical message sent later is not taken for the posted
        // one.
        if (posted) queued = MSG{};
        current->steps_.push_back({window, {message, wParam, lParam, posted}});
    }
    if (watched->DestroyOn && message == watched->DestroyOn && wParam == watched->DestroyOnWParam) {
        HWND doomed = watched->CloseTopLevel ? GetAncestor(window, GA_ROOT) : window;
        // The control handles the message first and is destroyed after. Destruction re-enters this
        // procedure with WM_NCDESTROY, which erases the entry, so watched must not be used past
        // that point.
        const LRESULT result = CallPrevious(*watched, window, message, wParam, lParam);
        DestroyWindow(doomed);
        return result;
    }
    // A copy, because the erase below ends the entry while its previous procedure still has to
    // receive WM_NCDESTROY.
    const TMessageLog::TWatched called = *watched;
    if (message == WM_NCDESTROY) {
        for (auto it = current->watched_.begin(); it != current->watched_.end(); ++it)
            if (it->Control == window) {
                current->watched_.erase(it);
                break;
            }
    }
    return CallPrevious(called, window, message, wParam, lParam);
}

TMessageLog::TMessageLog() {
    current = this;
    // The hook covers the constructing thread alone, so the log must be made on the thread that
    // pumps the controls' messages.
    hook_ = SetWindowsHookExA(WH_GETMESSAGE, QueueHook, nullptr, GetCurrentThreadId());
}

TMessageLog::~TMessageLog() {
    for (const TWatched& watched : watched_) {
        // Controls destroyed meanwhile are skipped. The rest get their procedures back before the
        // pointer is cleared, since without a log their messages would go to the default
        // procedure.
        if (!IsWindow(watched.Control)) continue;
        if (watched.Wide) SetWindowLongPtrW(watched.Control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watched.Previous));
        else SetWindowLongPtrA(watched.Control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watched.Previous));
    }
    if (hook_) UnhookWindowsHookEx(hook_);
    current = nullptr;
}

void TMessageLog::Watch(HWND control) {
    const auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LoggingWindowProc)));
    watched_.push_back({control, previous, 0, 0, false});
}

void TMessageLog::WatchWide(HWND control) {
    const auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WideLoggingWindowProc)));
    watched_.push_back({control, previous, 0, 0, false, true});
}

// Works on a control already watched and does nothing otherwise. It shares one trigger with
// DestroyOn, so the later call replaces the earlier; this one destroys the top-level window, not
// just the control.
void TMessageLog::CloseOnEnter(HWND control) {
    if (TWatched* watched = find(control)) *watched = {control, watched->Previous, WM_KEYDOWN, VK_RETURN, true, watched->Wide};
}

void TMessageLog::DestroyOn(HWND control, UINT message, WPARAM wParam) {
    if (TWatched* watched = find(control)) *watched = {control, watched->Previous, message, wParam, false, watched->Wide};
}

TMessageLog::TWatched* TMessageLog::find(HWND control) {
    for (TWatched& watched : watched_)
        if (watched.Control == control) return &watched;
    return nullptr;
}

// Steps stay in the log after a control is destroyed, so they can still be read then.
std::vector<TStep> TMessageLog::StepsOf(HWND control) const {
    std::vector<TStep> steps;
    for (const TLoggedStep& logged : steps_)
        if (logged.Window == control) steps.push_back(logged.Step);
    return steps;
}

std::vector<TStep> TypingSteps(const std::string& path) { return TypingStepsOf(path); }

std::vector<TStep> TypingSteps(const std::wstring& path) { return TypingStepsOf(path); }

std::vector<TStep> RestoreSteps(const std::string& saved) { return RestoreStepsOf(saved); }

std::vector<TStep> RestoreSteps(const std::wstring& saved) { return RestoreStepsOf(saved); }

// For the typing of "ab" this drops the two Enter steps and keeps six.
std::vector<TStep> SentOnly(std::vector<TStep> steps) {
    std::erase_if(steps, [](const TStep& step) { return step.Posted; });
    return steps;
}

std::vector<TStep> Concat(std::vector<TStep> first, const std::vector<TStep>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

}  // namespace jex::test
