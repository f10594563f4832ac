# The Debian packages each command needs; sourced by play.sh and test.sh.
BUILD_PACKAGES=(cmake make g++ pkg-config libsdl1.2-compat-dev libsdl-mixer1.2-dev libgl-dev
    libglu1-mesa-dev libcpp-httplib-dev libsqlite3-dev libpq-dev zlib1g-dev libssl-dev
    nlohmann-json3-dev)
TEST_PACKAGES=(xvfb xauth xdotool libgtest-dev libgmock-dev vorbis-tools libgl1-mesa-dri
    desktop-file-utils appstream dpkg-dev python3
    libx11-dev x11-utils clang libclang-rt-14-dev llvm ninja-build jq
    postgresql sqlite3 curl prometheus nginx)
# What bench/board_load.sh adds: standard clients that keep connections alive
# and that attack with slow headers.
BENCH_PACKAGES=(wrk slowhttptest)
