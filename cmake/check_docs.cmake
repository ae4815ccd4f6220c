# Generates the API reference (a Doxygen warning fails it) and checks that
# every public member of the exported classes is documented.
file(REMOVE_RECURSE ${DOCS_DIR})
file(MAKE_DIRECTORY ${DOCS_DIR})
# The build's configuration with a folder of this test's own, so that the
# build's reference (which the install copies) is left alone; here a warning
# fails.
file(WRITE ${DOCS_DIR}/Doxyfile "@INCLUDE = ${DOXYFILE}\nOUTPUT_DIRECTORY = ${DOCS_DIR}\nWARN_AS_ERROR = FAIL_ON_WARNINGS\n")
execute_process(COMMAND ${DOXYGEN} ${DOCS_DIR}/Doxyfile RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "doxygen failed (${rc}):\n${out}\n${err}")
endif()
if(NOT EXISTS ${DOCS_DIR}/html/classCKivara.html)
  message(FATAL_ERROR "no page for CKivara in ${DOCS_DIR}/html")
endif()

set(undocumented)
foreach(class CKivara CKivaraSearchResult CKivaraSearchResultEx IKivaraListener IAppDeviceCB)
  file(READ ${DOCS_DIR}/xml/class${class}.xml xml)
  # Semicolons (of &amp; and the like) would split the list below.
  string(REPLACE ";" "" xml "${xml}")
  string(REPLACE "<memberdef " ";<memberdef " members "${xml}")
  foreach(member IN LISTS members)
    if(NOT member MATCHES "^<memberdef kind=\"function\" id=\"[^\"]*\" prot=\"public\"")
      continue()
    endif()
    string(REGEX MATCH "<name>[^<]*</name>" name "${member}")
    string(REGEX REPLACE "</?name>" "" name "${name}")
    # Destructors need no words of their own.
    if(name MATCHES "^~")
      continue()
    endif()
    if(NOT member MATCHES "<briefdescription>[ \n]*<para>")
      list(APPEND undocumented "${class}::${name}")
    endif()
  endforeach()
endforeach()
if(undocumented)
  message(FATAL_ERROR "members without documentation: ${undocumented}")
endif()
