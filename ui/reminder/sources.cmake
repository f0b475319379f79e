list(APPEND WEXO_UI_SOURCES
  reminder/dialog_parts.cpp
  reminder/prompt_dlg.cpp
  reminder/reminder_dlg.cpp
  reminder/reminder_text_dlg.cpp
)
