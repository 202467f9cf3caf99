# Runs the fixture writer, then the node checks over its output: CHECK, a
# script beside this one (check.mjs unless named), given OUT_DIR and
# TABLE_JSON.
if(NOT CHECK)
  set(CHECK check.mjs)
endif()
if(NOT NODE)
  message(FATAL_ERROR "node was not found when the build was configured: install it (scripts/setup.sh) "
                      "and configure again")
endif()
if(NOT EXISTS "${SCRIPT_DIR}/node_modules/@duckdb/node-api" OR
   NOT EXISTS "${SCRIPT_DIR}/node_modules/parquet-wasm")
  message(FATAL_ERROR
    "tests/interop/node_modules is missing: run `npm ci --prefix tests/interop` first")
endif()
file(REMOVE_RECURSE "${OUT_DIR}")
file(MAKE_DIRECTORY "${OUT_DIR}")
execute_process(COMMAND "${WRITER}" "${OUT_DIR}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fixture writer failed (${rc})")
endif()
execute_process(COMMAND "${NODE}" "${SCRIPT_DIR}/${CHECK}" "${OUT_DIR}" "${TABLE_JSON}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "interop checks failed (${rc})")
endif()
