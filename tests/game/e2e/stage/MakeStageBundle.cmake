# The game bundle's description with the story stage's test driver: a copy
# of data/ (DATA) in OUT whose game scene also includes the driver's object
# and whose bundle lists the test scripts' assembly and the driver's class.
# cmake -DDATA=... -DDRIVER=... -DOUT=... -P MakeStageBundle.cmake
file(REMOVE_RECURSE "${OUT}")
file(COPY "${DATA}/" DESTINATION "${OUT}")
file(COPY "${DRIVER}" DESTINATION "${OUT}/scenes/game/stage")

file(READ "${OUT}/scenes/game/Game.json" scene)
string(REPLACE "   \"include\": \"scenes/game/stage/Stage.json\"\n  },"
               "   \"include\": \"scenes/game/stage/Stage.json\"\n  },\n  {\"include\": \"scenes/game/stage/StageDriver.json\"},"
               patched "${scene}")
if(patched STREQUAL scene)
  message(FATAL_ERROR "the game scene no longer includes the story stage")
endif()
file(WRITE "${OUT}/scenes/game/Game.json" "${patched}")

file(READ "${OUT}/GameBundle.json" bundle)
string(REPLACE "\"Game.dll\"],\n      \"m_AssemblyTypes\": [0, 0, 0, 0, 0, 0, 0, 0, 0]"
               "\"Game.dll\", \"Assembly-Tests.dll\"],\n      \"m_AssemblyTypes\": [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]"
               patched "${bundle}")
if(patched STREQUAL bundle)
  message(FATAL_ERROR "the game bundle's description changed its assembly list")
endif()
set(bundle "${patched}")
string(REPLACE "\"scripts\": ["
               "\"scripts\": [\n    {\"name\": \"StageRunDriver\", \"assembly\": \"Assembly-Tests.dll\", \"namespace\": \"SampleScripts\", \"class\": \"StageRunDriver\"},"
               patched "${patched}")
if(patched STREQUAL bundle)
  message(FATAL_ERROR "the game bundle's description has no script list")
endif()
file(WRITE "${OUT}/GameBundle.json" "${patched}")
