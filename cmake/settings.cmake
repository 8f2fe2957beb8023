# Build-time settings. Defaults never let a real clock or a real download pass a check it has not
# earned: digests default to values that match no real release.
set(TAVIMOR_VERSION "1.0.0" CACHE STRING "Installer version shown in the window and the reports")
set(TAVIMOR_PRODUCT_SITE "tavimor.example" CACHE STRING "The product's web address")
set(TAVIMOR_TOOLS_CONFIRMATION "PREPARE TOOLS" CACHE STRING "Phrase confirming tool preparation")
set(TAVIMOR_INSTALL_CONFIRMATION "INSTALL TAVIMOR" CACHE STRING "Phrase confirming the installation")
set(TAVIMOR_UPDATE_CONFIRMATION "UPDATE TAVIMOR" CACHE STRING "Phrase confirming an app update")
set(TAVIMOR_UPGRADER_SHA "" CACHE STRING
    "SHA-256 of the verified manufacturer upgrader library; a release sets it")
# Without a real value, builds with tests verify against the lab's stand-in upgrader library,
# written here from fixed text so its digest is known before the build and matches no real
# release; other builds get a digest nothing matches.
set(TAVIMOR_LAB_UPGRADER ${CMAKE_BINARY_DIR}/fixtures/libzkupgrade.so)
file(CONFIGURE OUTPUT ${TAVIMOR_LAB_UPGRADER}
     CONTENT "Lab stand-in for libzkupgrade.so; not a manufacturer release.\n")
if(TAVIMOR_UPGRADER_SHA MATCHES "^0*$")
  if(NOT DEFINED BUILD_TESTING OR BUILD_TESTING)
    file(SHA256 ${TAVIMOR_LAB_UPGRADER} TAVIMOR_UPGRADER_SHA)
  else()
    string(REPEAT "0" 64 TAVIMOR_UPGRADER_SHA)
  endif()
endif()
set(TAVIMOR_IDE_HOST "ide-download.invalid" CACHE STRING "Host serving the manufacturer IDE archive over HTTPS")
set(TAVIMOR_IDE_SHA "0000000000000000000000000000000000000000000000000000000000000000"
    CACHE STRING "SHA-256 of the manufacturer IDE archive")
set(TAVIMOR_INNOEXTRACT_HOST "innoextract-download.invalid" CACHE STRING "Host serving the innoextract 1.9 Windows archive over HTTPS")
set(TAVIMOR_INNOEXTRACT_SHA "0000000000000000000000000000000000000000000000000000000000000000"
    CACHE STRING "SHA-256 of the innoextract archive")

configure_file(${CMAKE_SOURCE_DIR}/src/installer/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/tavimor/build_settings.h @ONLY)
