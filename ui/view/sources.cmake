list(APPEND WEXO_UI_SOURCES
  view/multi_list_view.cpp
  view/multi_list_view.h
  view/row_editor.h
  view/row_layout.cpp
  view/row_layout.h
  view/task_commands.cpp
  view/task_commands.h
)
