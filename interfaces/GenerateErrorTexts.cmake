# Turns an error text table (CODE<TAB>TEXT or CODE<TAB>SYMBOL<TAB>TEXT, one row a line) into
# C++ initialisers "{code, "text"}," for the table's source file.
# Usage: cmake -DINPUT=table.tsv -DOUTPUT=table.inc -P GenerateErrorTexts.cmake
file(READ "${INPUT}" rows)
string(REPLACE "\\" "\\\\" rows "${rows}")
string(REPLACE "\"" "\\\"" rows "${rows}")
string(REPLACE "\r" "" rows "${rows}")
if(NOT rows MATCHES "\n$")
  string(APPEND rows "\n")
endif()
string(REGEX REPLACE "([0-9]+)\t([^\t\n]*\t)?([^\t\n]*)\n" "    {\\1, \"\\3\"},\n" rows "${rows}")
if(NOT rows MATCHES "^(    {[0-9]+, \"[^\n]*\"},\n)*$")
  message(FATAL_ERROR "${INPUT}: a row is not CODE<TAB>TEXT")
endif()
cmake_path(GET INPUT FILENAME table)
file(WRITE "${OUTPUT}.new" "// Generated from ${table}; edit the table, not this file.\n${rows}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
