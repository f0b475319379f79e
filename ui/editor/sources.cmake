list(APPEND WEXO_UI_SOURCES
  editor/editor_rules.cpp
  editor/editor_rules.h
  editor/quick_add.cpp
  editor/quick_add.h
  editor/task_editor.cpp
  editor/task_editor.h
)
