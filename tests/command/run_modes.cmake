# Add through Windows 11's menu waits for the stand-in wizard to take the foreground; any other
# test that shows a window could take it first.
jex_run_mode(serial FILES add_through_command_test.cpp RUN_SERIAL)
