# A thousand menus of fifty bookmarks take minutes under Wine, far past the default time-out.
set_tests_properties(MenuSoak.MenuAfterMenuLeavesNoObjectsHandlesOrMemoryBehind PROPERTIES TIMEOUT 2400)
# A thousand unreadable shortcuts and a 10 MB internet shortcut: seconds alone, minutes on a
# machine busy with the rest of the suite.
set_tests_properties(BadInput.MenuIsBuiltAndOnlyDeadShortcutsAreDeleted PROPERTIES TIMEOUT 600)
# Two thousand loads of the module: a few seconds alone, up to 16 s on two cores busy with other
# suites.
set_tests_properties(ModuleReload.LoadAfterLoadLeavesNoSlotsHandlesOrMemoryBehind PROPERTIES TIMEOUT 600)
# Five hundred damaged shortcuts a seed, written, judged and scanned: seconds alone, minutes on a
# machine busy with the rest of the suite.
foreach(seed 1 2 3 4 5 6)
    set_tests_properties("Seeds/DamagedShortcuts.MenuIsBuiltAndOnlyProvablyDeadShortcutsAreDeleted/Seed${seed}  # GetParam() = ${seed}"
                         PROPERTIES TIMEOUT 600)
endforeach()
