# The viewer's tables between Unicode and the Chinese codes (mkgbktable)
# and the font sets' glyph places (mkfonset) are read from glibc iconv's
# converters. A machine without them (a C library built without its gconv
# modules) is told so at configure, not by a build that fails later; with
# ORVANE_ALLOW_PARTIAL=ON the tables of the missing codes come out empty
# (ORVANE_ICONV_PARTIAL, which mkgbktable's command reads).
set(ORVANE_ICONV_CODES GBK GB2312 BIG5 GB18030 CACHE STRING
    "The iconv converters configure checks for: those the tables are made from")
try_run(orvane_iconv_run orvane_iconv_compiled ${CMAKE_BINARY_DIR}/iconv-check
        ${CMAKE_CURRENT_LIST_DIR}/iconv_check.c
        COMPILE_OUTPUT_VARIABLE orvane_iconv_compile_log
        RUN_OUTPUT_VARIABLE orvane_iconv_missing
        ARGS ${ORVANE_ICONV_CODES})
set(ORVANE_ICONV_PARTIAL OFF)
if(NOT orvane_iconv_compiled)
  set(orvane_iconv_problem "no program using iconv could be built:\n${orvane_iconv_compile_log}")
elseif(NOT orvane_iconv_run EQUAL 0)
  set(orvane_iconv_problem "iconv has no converter for ${orvane_iconv_missing}")
endif()
if(DEFINED orvane_iconv_problem AND ORVANE_ALLOW_PARTIAL)
  message(WARNING "${orvane_iconv_problem}: the viewer's tables of those codes will be empty")
  set(ORVANE_ICONV_PARTIAL ON)
elseif(DEFINED orvane_iconv_problem)
  message(FATAL_ERROR "${orvane_iconv_problem}: the viewer's tables between Unicode and GBK, GB2312, Big5 "
                      "and GB18030 are made from iconv's (glibc's gconv modules, Debian package libc6). "
                      "Install them, or configure with -DORVANE_ALLOW_PARTIAL=ON")
endif()
