#!/usr/bin/env bash
# Installs, only when missing, the Debian packages the panel needs.
#   scripts/install-deps.sh           what building, running, packaging and testing need
#   scripts/install-deps.sh --build   what building, running and packaging need (no test tools)
set -euo pipefail

# Building, running and packaging (dpkg-dev and file: the package's library dependencies;
# qttranslations5-l10n: Qt's own texts in Chinese).
packages=(
  build-essential cmake ninja-build pkg-config ca-certificates
  qtbase5-dev qtbase5-dev-tools libqt5svg5-dev
  # The WebP reader among the pictures the services send.
  qt5-image-formats-plugins
  libxml2-dev libcurl4-openssl-dev nlohmann-json3-dev
  libx11-dev libxtst-dev libxcb1-dev libxrandr-dev libqt5x11extras5-dev
  # The idle time for the drinking reminder (the X screen saver extension).
  libxss-dev
  fonts-noto-cjk fontconfig qttranslations5-l10n
  dpkg-dev file
)
# Testing: the desktop runs and the package checks (lintian, desktop-file-utils).
test_packages=(
  xvfb icewm openbox xfwm4 trayer xdotool x11-utils x11-apps imagemagick dbus-daemon
  # Screens that change (xrandr) and a dark desktop (qt5ct's palettes): tests/desktop/test_screens_and_looks.sh.
  x11-xserver-utils qt5ct
  # A real notification server whose bubbles must stay visible above the slid-in panel, and a terminal
  # that records every byte it is sent (tests/desktop/focus_cycles.sh).
  xfce4-notifyd xterm
  # What a screen reader reads (tests/desktop/test_screen_reader.sh).
  at-spi2-core python3-pyatspi
  # Which files the panel opens (tests/desktop/test_outside_text.sh).
  inotify-tools
  # The Wayland session's run (tests/desktop/test_wayland_session.sh): a headless compositor with
  # XWayland, its screenshots, keys and tray host, a Wayland toolkit for a Wayland window, and what
  # builds the virtual pointer's holder.
  sway xwayland grim wtype waybar qtwayland5 libwayland-dev libwayland-bin
  lintian desktop-file-utils
  # The test format-check and the build's target format (scripts/format.sh).
  clang-format
  # The fuzz targets (scripts/fuzz.sh): clang with libFuzzer and the sanitizer runtimes, and the
  # symbolizer that puts file and line into a finding's report.
  clang-14 libclang-rt-14-dev llvm-14
  # The D-Bus answers' target checks each input as the bus daemon would (libdbus's own validator).
  libdbus-1-dev
  # The desktops our users run, brought up headless for the desktop runs: GNOME with its AppIndicator
  # extension, KDE Plasma (X11 and Wayland) and UKUI, with their terminals, notification servers and
  # portals; locales for a zh_CN session, and a private system bus.
  locales dbus-x11 libnotify-bin
  gnome-shell mutter gnome-shell-extension-appindicator gnome-session gnome-session-bin
  gnome-settings-daemon gnome-terminal gsettings-desktop-schemas adwaita-icon-theme
  # GNOME Shell's notification service runs in gjs, which gnome-shell only recommends.
  gjs
  xdg-desktop-portal xdg-desktop-portal-gnome xdg-desktop-portal-gtk
  kwin-x11 kwin-wayland plasma-workspace plasma-workspace-wayland plasma-desktop plasma-integration
  breeze kde-spectacle konsole xdg-desktop-portal-kde qml-module-org-kde-kitemmodels
  plasma-wayland-protocols
  ukwm ukui-panel ukui-session-manager ukui-settings-daemon ukui-themes ukui-menu ukui-control-center
  peony mate-terminal qt5-ukui-platformtheme qt5-styles-ukui ukui-notification-daemon ukui-sidebar
  ukui-power-manager
  # The wake-up bench's neighbour (bench/wakeups.sh), a reader of screenshots where a screen reader
  # sees nothing, the package's metainfo check, and two real readers of the calendar export: Python's
  # icalendar and libical, the parser the GNOME calendar stack imports with (through its GObject bindings).
  conky-std tesseract-ocr-chi-sim appstream python3-icalendar gir1.2-ical-3.0
  # GNOME's own interface font, for the texts' test at the desktops' fonts (GNOME: Cantarell 11).
  fonts-cantarell
)
case "${1:-}" in
  --build) ;;
  "") packages+=("${test_packages[@]}") ;;
  *) echo "usage: $0 [--build]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
