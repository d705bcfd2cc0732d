# Joins the help panel sources into one VDL.HLP file.
file(GLOB panels ${SRC_DIR}/*.panel)
list(SORT panels)
set(text "VDLHLP 1\n")
foreach(p ${panels})
  file(READ ${p} body)
  string(APPEND text "${body}\n")
endforeach()
file(WRITE ${OUT} "${text}")
