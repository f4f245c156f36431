# The transport tests: QtTest programs that talk HTTPS to the account-service
# emulator. A CTest fixture starts one emulator; each test runs inside
# run-trusted, a private mount namespace whose certificate store also trusts
# that emulator's CA (needs root). Label "transport".
include_guard(GLOBAL)

# Cache variables: the function below is called from other directories too.
set(KEST_TRANSPORT_EMULATOR_DIR "${CMAKE_BINARY_DIR}/tests/transport-emulator" CACHE INTERNAL "")
set(KEST_RUN_TRUSTED "${PROJECT_SOURCE_DIR}/tools/account-service/run-trusted" CACHE INTERNAL "")
set(KEST_TRANSPORT_FIXTURE "${CMAKE_CURRENT_LIST_DIR}/transport-emulator")

add_test(NAME transport_emulator_start COMMAND ${KEST_TRANSPORT_FIXTURE} start ${KEST_TRANSPORT_EMULATOR_DIR})
set_tests_properties(transport_emulator_start PROPERTIES FIXTURES_SETUP transport_emulator LABELS "transport")
add_test(NAME transport_emulator_stop COMMAND ${KEST_TRANSPORT_FIXTURE} stop ${KEST_TRANSPORT_EMULATOR_DIR})
set_tests_properties(transport_emulator_stop PROPERTIES FIXTURES_CLEANUP transport_emulator LABELS "transport")

add_library(kesttransporttesting STATIC
    ${CMAKE_CURRENT_LIST_DIR}/accountserviceemulator.cpp
    ${CMAKE_CURRENT_LIST_DIR}/accountserviceemulator.h
    ${CMAKE_CURRENT_LIST_DIR}/livesignatureprovider.h
    ${CMAKE_CURRENT_LIST_DIR}/responserecorder.h
)
target_link_libraries(kesttransporttesting PUBLIC kestcore Qt5::Test)
target_include_directories(kesttransporttesting PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(kesttransporttesting PRIVATE
    KEST_ACCOUNT_SERVICE="${PROJECT_SOURCE_DIR}/tools/account-service/account-service")

# kest_add_transport_test(<name> <sources...>)
function(kest_add_transport_test name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE kesttransporttesting)
    add_test(NAME ${name}
             COMMAND ${KEST_RUN_TRUSTED} --ca ${KEST_TRANSPORT_EMULATOR_DIR}/ca.pem -- $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES
        LABELS "transport"
        FIXTURES_REQUIRED transport_emulator
        RESOURCE_LOCK transport_emulator
        TIMEOUT 300
        ENVIRONMENT "KEST_TRANSPORT_EMULATOR=${KEST_TRANSPORT_EMULATOR_DIR}/ready.json;QT_LOGGING_RULES=*.debug=false")
endfunction()
