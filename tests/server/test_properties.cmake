# Two thousand loads of the module: a few seconds alone, up to 16 s on two cores busy with other
# suites.
set_tests_properties(ModuleReload.LoadAfterLoadLeavesNoSlotsHandlesOrMemoryBehind PROPERTIES TIMEOUT 600)
