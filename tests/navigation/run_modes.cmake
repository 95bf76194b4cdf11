# The wizard's tests wait for the stand-in wizard to take the foreground; any other test that
# shows a window could take it first.
jex_run_mode(serial FILES shortcut_wizard_test.cpp RUN_SERIAL)
