list(APPEND WEXO_UI_SOURCES
  view/multi_list_view.cpp
  view/multi_list_view.h
  view/row_editor.h
  view/row_layout.cpp
  view/row_layout.h
  view/task_commands.cpp
  view/task_commands.h
)
list(APPEND WEXO_UI_SOURCES
  view/left_panel.cpp
  view/left_panel.h
  view/schedule_list.cpp
  view/schedule_list.h
)
list(APPEND WEXO_UI_SOURCES
  view/view_accessible.cpp
  view/view_accessible.h
)
