# Everything under resources/ is built into the program as BinaryData; adding a resource only takes
# dropping a file there. Names follow JUCE's rule: "beats.onnx" becomes BinaryData::beats_onnx.

file(GLOB_RECURSE resource_files CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/*)
list(FILTER resource_files EXCLUDE REGEX "/(README\\.md|\\.gitattributes)$")
# The separation model is a file beside the program (it is found by its name), not built in.
list(FILTER resource_files EXCLUDE REGEX "/resources/separation/")
juce_add_binary_data(quavero_resources HEADER_NAME BinaryData.h NAMESPACE BinaryData
    SOURCES ${resource_files})
set_target_properties(quavero_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)

# JUCE regenerates the data only when the list of files changes; make it follow their contents too.
add_custom_command(OUTPUT
    ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_quavero_resources/JuceLibraryCode/BinaryData1.cpp
    APPEND DEPENDS ${resource_files})
