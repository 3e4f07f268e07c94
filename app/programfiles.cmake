# Run at the end of every build: writes FOLDER/LIST, the paths (within FOLDER, one a line) of
# every file in the program folder as the build left it, the list itself among them. The
# program reads it to keep its own files from being written over (platform/ownfiles). The
# list is rewritten only when it changes.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${FOLDER}" "${FOLDER}/*")
list(REMOVE_ITEM files "${LIST}.new")
list(APPEND files "${LIST}")
list(REMOVE_DUPLICATES files)
list(SORT files)
list(JOIN files "\n" text)
file(WRITE "${FOLDER}/${LIST}.new" "${text}\n")
file(COPY_FILE "${FOLDER}/${LIST}.new" "${FOLDER}/${LIST}" ONLY_IF_DIFFERENT)
file(REMOVE "${FOLDER}/${LIST}.new")
