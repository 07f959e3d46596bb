# SPDX-License-Identifier: Apache-2.0
# Precompiled headers for the clang builds (the sanitizer and fuzz builds of
# scripts/test): there Qt's and GoogleTest's headers are about a third of the
# compile of each window or test file, and a precompiled header takes a
# third off each of them. GCC's (hundreds of MB with -g) made no file faster
# when measured, so the gcc builds go without; they also catch a file that
# forgets an include the precompiled header would hide.
option(UHF_PRECOMPILED_HEADERS "Precompiled headers for Qt and GoogleTest (clang builds)" ON)
if(NOT UHF_PRECOMPILED_HEADERS OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  return()
endif()
set(UHF_PCH_STANDARD <algorithm> <chrono> <cstdint> <filesystem> <functional> <memory> <optional>
                     <string> <thread> <vector>)
# What the forms (ui_*.h) and most of the window's files include.
set(UHF_PCH_QT <QApplication> <QCheckBox> <QComboBox> <QElapsedTimer> <QGroupBox> <QKeyEvent>
               <QLabel> <QLineEdit> <QListWidget> <QPushButton> <QRadioButton> <QSettings>
               <QString> <QStringList> <QTabWidget> <QTableView> <QTimer> <QVariant> <QWidget>)

function(uhf_precompile target)
  target_precompile_headers(${target} PRIVATE ${ARGN})
  # Without time stamps in the header ccache can cache the files that use it.
  target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
endfunction()

if(TARGET uhf_window)
  uhf_precompile(uhf_window ${UHF_PCH_STANDARD} ${UHF_PCH_QT})
endif()
# One test program per folder of tests/ (tests/CMakeLists.txt).
get_property(test_programs DIRECTORY ${PROJECT_SOURCE_DIR}/tests PROPERTY BUILDSYSTEM_TARGETS)
list(FILTER test_programs INCLUDE REGEX "_tests$")
foreach(target IN LISTS test_programs)
  if(target STREQUAL "ui_tests")
    uhf_precompile(${target} <gtest/gtest.h> <QTest> ${UHF_PCH_STANDARD} ${UHF_PCH_QT})
  else()
    uhf_precompile(${target} <gtest/gtest.h> ${UHF_PCH_STANDARD})
  endif()
endforeach()
