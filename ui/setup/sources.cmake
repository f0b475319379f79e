list(APPEND WEXO_UI_SOURCES
  setup/about_dlg.cpp
  setup/about_links.cpp
  setup/general_panel.cpp
  setup/hotkey_edit.cpp
  setup/hotkey_mapping.cpp
  setup/left_setup_panel.cpp
  setup/net_setting_panel.cpp
  setup/setup_dlg.cpp
  setup/setup_panel.cpp
  setup/shortcut_panel.cpp
  setup/sync_panel.cpp
)
set_source_files_properties(setup/about_dlg.cpp PROPERTIES
  COMPILE_DEFINITIONS "WEXO_VERSION_TEXT=\"${PROJECT_VERSION}\"")
