# The transport tests: QtTest programs that talk HTTPS to the account-service
# emulator. Each runs inside scripts/with-account-service, with an emulator of
# its own in a private network namespace whose certificate store also trusts
# that emulator's CA, so transport tests run side by side, also as an ordinary
# user. Label "transport".
include_guard(GLOBAL)

add_library(kesttransporttesting STATIC
    ${CMAKE_CURRENT_LIST_DIR}/accountserviceemulator.cpp
    ${CMAKE_CURRENT_LIST_DIR}/accountserviceemulator.h
    ${CMAKE_CURRENT_LIST_DIR}/connectproxy.h
    ${CMAKE_CURRENT_LIST_DIR}/livesignatureprovider.h
    ${CMAKE_CURRENT_LIST_DIR}/responserecorder.h
)
target_link_libraries(kesttransporttesting PUBLIC kestcore kesttestmain Qt5::Test)
target_include_directories(kesttransporttesting PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(kesttransporttesting PUBLIC
    KEST_CONNECT_PROXY="${PROJECT_SOURCE_DIR}/tests/common/connect-proxy.py")
target_compile_definitions(kesttransporttesting PRIVATE
    KEST_ACCOUNT_SERVICE="${PROJECT_SOURCE_DIR}/tools/account-service/account-service")

# kest_add_transport_test(<name> <sources...>)
function(kest_add_transport_test name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE kesttransporttesting)
    add_test(NAME ${name}
             COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-account-service $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES
        LABELS "transport"
        TIMEOUT 300
        ENVIRONMENT "QT_LOGGING_RULES=*.debug=false")
endfunction()
