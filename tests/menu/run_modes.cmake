# Long runs of many menus and of help texts at the limits, labelled with the other folders'
# soak tests.
jex_run_mode(soak LABEL soak FILES command_string_bounds_test.cpp menu_soak_test.cpp)
# Folder names outside the ANSI code page, once under each code page.
jex_run_mode(codepage LABEL codepage FILES folder_sections_codepage_test.cpp CODE_PAGES)
