# Under Wine, creating a file or looking up an absent name reads the whole folder, so making
# and scanning ten thousand shortcuts takes minutes there; the test is of correctness, not speed.
set_tests_properties(BookmarkStore.TenThousandShortcuts PROPERTIES TIMEOUT 900)
# Waits on the stalled share, and Wine's server may wait with it: no other test may run then.
set_tests_properties(OfflineShortcuts.AreReadOffTheHostsThreadAndNeverWaitedFor PROPERTIES RUN_SERIAL TRUE TIMEOUT 300)
# A thousand unreadable shortcuts and a 10 MB internet shortcut: seconds alone, minutes on a
# machine busy with the rest of the suite.
set_tests_properties(BadInput.MenuIsBuiltAndOnlyDeadShortcutsAreDeleted PROPERTIES TIMEOUT 600)
# Five hundred damaged shortcuts a seed, written, judged and scanned: seconds alone, minutes on a
# machine busy with the rest of the suite.
foreach(seed 1 2 3 4 5 6)
    set_tests_properties("Seeds/DamagedShortcuts.MenuIsBuiltAndOnlyProvablyDeadShortcutsAreDeleted/Seed${seed}  # GetParam() = ${seed}"
                         PROPERTIES TIMEOUT 600)
endforeach()
# Two menus, each with a watchdog of a minute, and the end of a process whose threads wait on
# the stalled share: past the default time-out when the module waits on the share.
set_tests_properties(StalledShareMenu.FirstAndNextMenuListEveryBookmarkAndDeleteNone
                     StalledBookmarksFolder.WithoutAListYetMenusShowNoneAndAddStartsTheWizard
                     StalledBookmarksFolder.MenusShowTheLastListWhileTheShareStalls PROPERTIES TIMEOUT 300)
