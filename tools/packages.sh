# The Debian packages the build, the program and the tests need (sourced by run.sh and test.sh).
BUILD_PACKAGES=(cmake g++ make pkg-config qt6-base-dev libsqlcipher-dev libssl-dev libasound2-dev)
RUN_PACKAGES=(libqt6widgets6 libsqlcipher0 sqlcipher libasound2 libasound2-plugins qt6-translations-l10n)
DEMO_PACKAGES=(pulseaudio pulseaudio-utils alsa-utils)
TEST_PACKAGES=(libgtest-dev clang-14 libclang-rt-14-dev sqlcipher pulseaudio pulseaudio-utils libasound2-plugins alsa-utils
    # tests/e2e/filter_export_e2e.py: the recorder on a private X server, driven through the
    # accessibility bus.
    xvfb x11-utils xdotool dbus-daemon dbus-bin at-spi2-core python3-pyatspi)
# tools/make-screenshots.sh: a private X server, session and accessibility buses, the helper that
# drives the windows through the accessibility bus, and the picture tools.
SCREENSHOT_PACKAGES=(xvfb x11-utils xdotool imagemagick dbus-daemon dbus-bin dbus-x11 at-spi2-core python3-pyatspi)
# tests/install/install_test.sh: checks the installed desktop entries and, with systemd-analyze,
# the systemd user unit.
TEST_PACKAGES+=(desktop-file-utils systemd)
