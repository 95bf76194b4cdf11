// Shortcuts that lead back to themselves, through the module's COM surface. Handed to the shell,
// such a shortcut recurses until the stack overflows; choosing it must do nothing and return.
// The command runs in a child process, in a job that counts every process it starts.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/bookmark_files.h"
#include "support/child_menu.h"
#include "support/module_store.h"
#include "support/wide_text.h"

namespace jex::test {
namespace {

std::string Hex(DWORD value) {
    char text[16];
    wsprintfA(text, "0x%08lX", static_cast<unsigned long>(value));
    return text;
}

TEST(SelfLink, ChoosingAShortcutThatLeadsBackToItselfDoesNothing) {
    TModuleStore store;
    ASSERT_TRUE(store.ready());
    // The shell link object resolves a target that exists: each link file is there first.
    const std::wstring itself = store.LinkFile(L"Itself");
    const std::wstring ping = store.LinkFile(L"Ping");
    const std::wstring pong = store.LinkFile(L"Pong");
    for (const std::wstring& file : {itself, ping, pong}) ASSERT_TRUE(WriteFileBytes(file, "placeholder"));
    ASSERT_TRUE(MakeShellLink(itself, itself));
    ASSERT_TRUE(MakeShellLink(pong, ping));
    ASSERT_TRUE(MakeShellLink(ping, pong));
    const std::wstring elsewhere = store.Target(L"elsewhere");

    for (const std::wstring& chosen : {std::wstring(L"Itself"), std::wstring(L"Ping"), std::wstring(L"Pong")}) {
        SCOPED_TRACE(Utf8(chosen));
        const TChildMenu child = RunMenuInChild(store.installFolder(), elsewhere, chosen, 60000);
        ASSERT_TRUE(child.Process.Started);
        EXPECT_TRUE(child.Process.Finished) << "the command did not return within a minute:\n" << child.Process.Output;
        EXPECT_TRUE(child.Completed) << "the host ended early (exit code " << Hex(child.Process.ExitCode) << "):\n"
                                     << child.Process.Output;
        EXPECT_EQ(child.Process.ExitCode, 0u) << child.Process.Output;
        EXPECT_EQ(child.InvokeResult, S_OK);
        EXPECT_EQ(child.Process.ProcessesStarted, 0u);
        for (const std::wstring& file : {itself, ping, pong}) EXPECT_TRUE(PathExists(file)) << Utf8(file);
    }
}

}  // namespace
}  // namespace jex::test
