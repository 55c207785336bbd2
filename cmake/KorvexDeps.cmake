# Third-party dependencies, all from Debian packages (scripts/install-deps).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)

pkg_check_modules(ARGTABLE2 REQUIRED IMPORTED_TARGET argtable2)
add_library(korvex::argtable2 ALIAS PkgConfig::ARGTABLE2)

# cpp-httplib serves the simulated Kiv's pages; only sim/ uses it.
pkg_check_modules(HTTPLIB IMPORTED_TARGET cpp-httplib)
if(HTTPLIB_FOUND)
  add_library(korvex::httplib ALIAS PkgConfig::HTTPLIB)
endif()

if(KORVEX_TESTS)
  find_package(GTest REQUIRED)
endif()
