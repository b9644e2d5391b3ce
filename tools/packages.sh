# The Debian packages the build, the program and the tests need (sourced by run.sh and test.sh).
BUILD_PACKAGES=(cmake g++ make pkg-config qt6-base-dev libsqlcipher-dev libssl-dev)
RUN_PACKAGES=(libqt6widgets6 libsqlcipher0 sqlcipher)
TEST_PACKAGES=(libgtest-dev sqlcipher)
