# The desk's reports: overdue items, reminder letters, loan slips, the library's figures
# and the backup. What the windows and the command-line tool share, beside the windows.
add_library(deskreports STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Backup.cpp ${CMAKE_CURRENT_LIST_DIR}/Backup.h
  ${CMAKE_CURRENT_LIST_DIR}/Overdue.cpp ${CMAKE_CURRENT_LIST_DIR}/Overdue.h
  ${CMAKE_CURRENT_LIST_DIR}/OverdueModel.cpp ${CMAKE_CURRENT_LIST_DIR}/OverdueModel.h
  ${CMAKE_CURRENT_LIST_DIR}/ReportsSchema.h ${CMAKE_CURRENT_LIST_DIR}/ReportSql.h
  ${CMAKE_CURRENT_LIST_DIR}/Printing.cpp ${CMAKE_CURRENT_LIST_DIR}/Printing.h
  ${CMAKE_CURRENT_LIST_DIR}/Letters.cpp ${CMAKE_CURRENT_LIST_DIR}/Letters.h
  ${CMAKE_CURRENT_LIST_DIR}/Slip.cpp ${CMAKE_CURRENT_LIST_DIR}/Slip.h
  ${CMAKE_CURRENT_LIST_DIR}/Statistics.cpp ${CMAKE_CURRENT_LIST_DIR}/Statistics.h
  ${CMAKE_CURRENT_LIST_DIR}/BarChart.cpp ${CMAKE_CURRENT_LIST_DIR}/BarChart.h
)
projekat_headers(deskreports desk)
target_link_libraries(deskreports PUBLIC database controls Qt6::Core Qt6::Gui PRIVATE SQLite::SQLite3 Projekat::options)

# The reports' windows, opened from the desk window.
find_package(Qt6 REQUIRED COMPONENTS PrintSupport)
add_library(deskwindows STATIC
  ${CMAKE_CURRENT_LIST_DIR}/OverdueWindow.cpp ${CMAKE_CURRENT_LIST_DIR}/OverdueWindow.h ${CMAKE_CURRENT_LIST_DIR}/OverdueWindow.ui
  ${CMAKE_CURRENT_LIST_DIR}/StatisticsWindow.cpp ${CMAKE_CURRENT_LIST_DIR}/StatisticsWindow.h ${CMAKE_CURRENT_LIST_DIR}/StatisticsWindow.ui
  ${CMAKE_CURRENT_LIST_DIR}/DeskActions.cpp ${CMAKE_CURRENT_LIST_DIR}/DeskActions.h
)
projekat_headers(deskwindows desk)
target_link_libraries(deskwindows PUBLIC deskreports controls Qt6::Widgets Qt6::PrintSupport PRIVATE Projekat::options)
