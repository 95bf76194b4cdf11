# A thousand menus of fifty bookmarks take minutes under Wine, far past the default time-out.
set_tests_properties(MenuSoak.MenuAfterMenuLeavesNoObjectsHandlesOrMemoryBehind PROPERTIES TIMEOUT 2400)
# A thousand unreadable shortcuts and a 10 MB internet shortcut: seconds alone, minutes on a
# machine busy with the rest of the suite.
set_tests_properties(BadInput.MenuIsBuiltAndOnlyDeadShortcutsAreDeleted PROPERTIES TIMEOUT 600)
# Two thousand loads of the module: ten seconds alone.
set_tests_properties(ModuleReload.LoadAfterLoadLeavesNoSlotsHandlesOrMemoryBehind PROPERTIES TIMEOUT 600)
