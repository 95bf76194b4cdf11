# Long runs of damaged, garbage and random input, labelled with the other folders' soak tests
# (ctest -L soak, or -LE soak to leave them out).
jex_run_mode(soak LABEL soak FILES bad_input_test.cpp damaged_shortcuts_test.cpp
             device_names_test.cpp internet_shortcut_random_test.cpp)
# While a build waits on the stalled share, Wine's server may wait with it (it opens folders of
# the share for the process), and every other test of the prefix then waits too.
jex_run_mode(stall LABEL stall FILES remote_folder_test.cpp stalled_share_test.cpp RUN_SERIAL)
# Names outside the ANSI code page, once under each code page.
jex_run_mode(codepage LABEL codepage FILES codepage_test.cpp CODE_PAGES)
