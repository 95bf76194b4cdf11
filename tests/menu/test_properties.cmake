# A thousand menus of fifty bookmarks take minutes under Wine, far past the default time-out.
set_tests_properties(MenuSoak.MenuAfterMenuLeavesNoObjectsHandlesOrMemoryBehind PROPERTIES TIMEOUT 2400)
