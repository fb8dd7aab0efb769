# The game bundle's description with the battle runs' test driver: a copy of
# data/ (DATA) in OUT whose game scene also includes the driver's objects and
# whose bundle lists the test scripts' assembly, the driver's class and the
# screen check's.
# cmake -DDATA=... -DDRIVER=... -DOUT=... -P MakeRunBundle.cmake
file(REMOVE_RECURSE "${OUT}")
file(COPY "${DATA}/" DESTINATION "${OUT}")
file(COPY "${DRIVER}" DESTINATION "${OUT}/scenes/game/battle")

file(READ "${OUT}/scenes/game/Game.json" scene)
string(REPLACE "{\"include\": \"scenes/game/battle/BattleView.json\"},"
               "{\"include\": \"scenes/game/battle/BattleView.json\"},\n  {\"include\": \"scenes/game/battle/RunDriver.json\"},"
               patched "${scene}")
if(patched STREQUAL scene)
  message(FATAL_ERROR "the game scene no longer includes the battle view")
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
               "\"scripts\": [\n    {\"name\": \"BattleRunDriver\", \"assembly\": \"Assembly-Tests.dll\", \"namespace\": \"SampleScripts\", \"class\": \"BattleRunDriver\"},\n    {\"name\": \"ScreenCheck\", \"assembly\": \"Assembly-Tests.dll\", \"namespace\": \"SampleScripts\", \"class\": \"ScreenCheck\"},"
               patched "${patched}")
if(patched STREQUAL bundle)
  message(FATAL_ERROR "the game bundle's description has no script list")
endif()
file(WRITE "${OUT}/GameBundle.json" "${patched}")
