# Builds the data layer's link check with a planted call to the lifecycle and
# expects the link to fail, on that call. Run by ctest with -DBUILD_DIR=...
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target velmark_layer_check_planted --parallel 2
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "a call from the data layer to the lifecycle linked with the data layer alone")
endif()
if(NOT "${out}${err}" MATCHES "undefined (reference to|symbol:) .?velmark::data::ModelRegistry::getInstance")
  message(FATAL_ERROR "the planted link failed, but not on the planted call:\n${out}${err}")
endif()
