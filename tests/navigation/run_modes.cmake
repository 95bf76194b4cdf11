# The wizard's tests wait for the stand-in wizard to take the foreground; any other test that
# shows a window could take it first.
jex_run_mode(serial FILES shortcut_wizard_test.cpp RUN_SERIAL)
# A real `wine explorer` window, driven through the demo's menu hook: it needs the foreground,
# and the module registered in the prefix's HKEY_CLASSES_ROOT. The hook's menu driver on a menu
# of its own, which another test's window taking the foreground would close.
jex_run_mode(hosted LABEL hosted FILES explorer_jump_test.cpp menu_script_test.cpp RUN_SERIAL
             RESOURCE_LOCK prefix_registry LIBRARIES jex_demo_windows)
