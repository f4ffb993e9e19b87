# Images the program embeds, compiled into a binary-data library.
file(GLOB VYR_RESOURCE_FILES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/resources/*.png ${CMAKE_SOURCE_DIR}/resources/*.svg)
if(VYR_RESOURCE_FILES)
  juce_add_binary_data(vyr_resources HEADER_NAME VYRBinaryData.h NAMESPACE VYRBinaryData
    SOURCES ${VYR_RESOURCE_FILES})
  set_target_properties(vyr_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)
else()
  add_library(vyr_resources INTERFACE)
endif()
