# The web build (emscripten, through `emcmake cmake --preset web`): the engine and the game compiled to
# wasm with the browser backends in src/web/, Bullet built here from Debian's source (scripts/deps --web).
set(SLAPFLY_BULLET_SOURCE "${CMAKE_BINARY_DIR}/_deps/bullet" CACHE PATH "Bullet's source tree (Debian's)")
if(NOT EXISTS "${SLAPFLY_BULLET_SOURCE}/src/btBulletDynamicsCommon.h")
  message(FATAL_ERROR "No Bullet source at ${SLAPFLY_BULLET_SOURCE}: run scripts/deps --web")
endif()

set(WEB_FLAGS -fwasm-exceptions)
add_compile_options(-Wall -Wextra -ffp-contract=off -Wno-deprecated-experimental-coroutine ${WEB_FLAGS})
add_link_options(${WEB_FLAGS})

# Bullet: the three libraries the desktop links, single precision, no threads.
set(BULLET_SRC "${SLAPFLY_BULLET_SOURCE}/src")
file(GLOB_RECURSE BULLET_SOURCES CONFIGURE_DEPENDS
  ${BULLET_SRC}/LinearMath/*.cpp ${BULLET_SRC}/BulletCollision/*.cpp ${BULLET_SRC}/BulletDynamics/*.cpp)
list(FILTER BULLET_SOURCES EXCLUDE REGEX "btThreadSupportWin32")
add_library(bullet_web STATIC ${BULLET_SOURCES})
target_include_directories(bullet_web SYSTEM PUBLIC ${BULLET_SRC})
target_compile_options(bullet_web PRIVATE -w)

# Debian's header-only libraries, seen through a folder of their own so no host header leaks in.
set(WEB_HOST_HEADERS "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY ${WEB_HOST_HEADERS})
foreach(h nlohmann stb)
  if(NOT EXISTS ${WEB_HOST_HEADERS}/${h})
    file(CREATE_LINK /usr/include/${h} ${WEB_HOST_HEADERS}/${h} SYMBOLIC)
  endif()
endforeach()

add_library(platform INTERFACE)
target_include_directories(platform INTERFACE ${CMAKE_SOURCE_DIR}/src)
target_include_directories(platform SYSTEM INTERFACE ${CMAKE_SOURCE_DIR}/web/compat)
target_compile_definitions(platform INTERFACE SLAPFLY_VERSION="${PROJECT_VERSION}")

# The engine without its desktop backends (SDL, desktop GL context, SQLite); src/web/ stands in.
file(GLOB_RECURSE ENGINE_SOURCES CONFIGURE_DEPENDS src/engine/*.cpp)
list(FILTER ENGINE_SOURCES EXCLUDE REGEX "/(sdl_[a-z_]*|gl_window|sqlite_settings)\\.cpp$")
file(GLOB WEB_SOURCES CONFIGURE_DEPENDS src/web/*.cpp)
# The run driver and the built-in player, without the desktop's main and window loop.
file(GLOB APP_SOURCES CONFIGURE_DEPENDS src/app/*.cpp)
list(FILTER APP_SOURCES EXCLUDE REGEX "/(main|desktop)\\.cpp$")
set(GAME_DIRS flow encounter upgrades toolkit behaviours pooling rewards camera audio mesh)
set(GAME_SOURCES)
foreach(d ${GAME_DIRS})
  file(GLOB_RECURSE s CONFIGURE_DEPENDS src/${d}/*.cpp)
  list(APPEND GAME_SOURCES ${s})
endforeach()

# Everything but the page's entry, shared by the game and the wasm benchmark.
set(WEB_ENTRY ${CMAKE_SOURCE_DIR}/src/web/web_main.cpp ${CMAKE_SOURCE_DIR}/src/web/web_backend.cpp
  ${CMAKE_SOURCE_DIR}/src/web/web_probe.cpp)
list(REMOVE_ITEM WEB_SOURCES ${WEB_ENTRY})
add_library(slapfly_web_core OBJECT ${ENGINE_SOURCES} ${GAME_SOURCES} ${WEB_SOURCES})
target_link_libraries(slapfly_web_core PUBLIC platform bullet_web)
target_include_directories(slapfly_web_core PUBLIC ${CMAKE_SOURCE_DIR}/src/engine)
target_include_directories(slapfly_web_core SYSTEM PRIVATE ${WEB_HOST_HEADERS} ${WEB_HOST_HEADERS}/stb)
target_compile_definitions(slapfly_web_core PRIVATE SLAPFLY_CONTENT_DIR="/content")

add_executable(slapfly ${APP_SOURCES} ${WEB_ENTRY})
target_link_libraries(slapfly PRIVATE slapfly_web_core)
target_include_directories(slapfly PRIVATE ${CMAKE_SOURCE_DIR}/src/app)
target_include_directories(slapfly SYSTEM PRIVATE ${WEB_HOST_HEADERS})
target_compile_definitions(slapfly PRIVATE SLAPFLY_CONTENT_DIR="/content")

set(DEJAVU /usr/share/fonts/truetype/dejavu)
target_link_options(slapfly PRIVATE -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sMIN_WEBGL_VERSION=2
  -sMAX_WEBGL_VERSION=2 -sEXPORTED_RUNTIME_METHODS=ccall,cwrap -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  "SHELL:--exclude-file ${CMAKE_SOURCE_DIR}/content/test"
  "SHELL:--preload-file ${DEJAVU}/DejaVuSans.ttf@${DEJAVU}/DejaVuSans.ttf"
  "SHELL:--preload-file ${DEJAVU}/DejaVuSans-Bold.ttf@${DEJAVU}/DejaVuSans-Bold.ttf")
# Our own page, not emscripten's default shell.
add_custom_command(TARGET slapfly POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_BINARY_DIR}/index.html)

# The ragdoll flight benchmark in wasm (run by web/bench/budget.mjs under node).
add_executable(bench_ragdoll_flight web/bench/ragdoll_flight.cpp)
target_link_libraries(bench_ragdoll_flight PRIVATE slapfly_web_core)
target_link_options(bench_ragdoll_flight PRIVATE -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sENVIRONMENT=node
  -sWASM_ASYNC_COMPILATION=0 "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content")
