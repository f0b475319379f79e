list(APPEND WEXO_UI_SOURCES
  account/login_dlg.cpp
  account/logout_dlg.cpp
  account/logout_flow.cpp
  account/sync_dlg.cpp
)
