list(APPEND WEXO_UI_SOURCES editor / editor_rules.cpp editor / editor_rules.h editor /
     task_editor.cpp editor / task_editor.h)
