# Thousands of loads of the module, labelled with the other folders' soak tests.
jex_run_mode(soak LABEL soak FILES module_reload_test.cpp)
