# The quality analysis and the engine-render helper, shared by bench/quality and
# tests/quality (whichever is configured first defines the library).
if(NOT TARGET quorvel_quality_support)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(QUORVEL_FFTW REQUIRED IMPORTED_TARGET GLOBAL fftw3)
  pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET GLOBAL sndfile)
  add_library(quorvel_quality_support STATIC
    ${PROJECT_SOURCE_DIR}/bench/quality/QualityAnalysis.cpp
    ${PROJECT_SOURCE_DIR}/bench/quality/EngineRender.cpp)
  target_include_directories(quorvel_quality_support PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(quorvel_quality_support PUBLIC quorvel_engine PkgConfig::QUORVEL_FFTW PkgConfig::SNDFILE)
endif()
