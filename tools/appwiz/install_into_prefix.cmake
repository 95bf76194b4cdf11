# Copies the stand-in over the prefix's appwiz.cpl, but only into a prefix that exists.
get_filename_component(folder ${DESTINATION} DIRECTORY)
if(IS_DIRECTORY ${folder})
    file(COPY_FILE ${SOURCE} ${DESTINATION} ONLY_IF_DIFFERENT)
endif()
