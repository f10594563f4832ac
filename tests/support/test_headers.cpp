// Compiles the headers that every test program takes precompiled
// (test_headers in tests/CMakeLists.txt).
