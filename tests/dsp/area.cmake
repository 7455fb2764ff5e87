# The speech the imitation score is measured on (ImitationScoreSpeechSetTest): made by
# make-speech-set.sh into the build folder the first time the test runs, and reused after. This target
# makes it ahead: cmake --build build --target speech_set
add_custom_target(speech_set
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/dsp/make-speech-set.sh ${CMAKE_BINARY_DIR}/test-data/speech-set
  COMMENT "Speech for the imitation score's test set"
  VERBATIM)
