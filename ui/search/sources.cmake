list(APPEND WEXO_UI_SOURCES
  search/search_field.cpp
  search/search_field.h
  search/search_mode.cpp
  search/search_mode.h
)
