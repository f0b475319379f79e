list(APPEND WEXO_UI_SOURCES
  repeat/dialog_parts.cpp
  repeat/dialog_parts.h
  repeat/reminder_set_dlg.cpp
  repeat/reminder_set_dlg.h
  repeat/repeat_set_dlg.cpp
  repeat/repeat_set_dlg.h
  repeat/task_dialogs.cpp
  repeat/task_dialogs.h
)
