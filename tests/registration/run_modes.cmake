# The module registered in the prefix for real: these tests change its HKEY_CLASSES_ROOT.
jex_run_mode(installed LABEL installed FILES installed_test.cpp RESOURCE_LOCK prefix_registry)
