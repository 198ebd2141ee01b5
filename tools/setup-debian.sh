#!/usr/bin/env bash
# Installs what building and testing Orvane need on Debian 12, and nothing
# when everything is there already. Runs apt-get as root, through sudo
# otherwise; the package lists are fetched once, and only if something is
# missing.
set -euo pipefail

packages=(
  build-essential cmake g++ qt6-base-dev libfreetype-dev googletest libgtest-dev
  libbenchmark-dev unifont libopencc-dev opencc fonts-wine xvfb xauth xdotool xclip
  imagemagick python3 python3-pil clang libclang-rt-14-dev
  # Further packages are appended here, one or more a line.
  desktop-file-utils
  lintian libx11-dev openbox x11-utils xdg-utils libfile-mimeinfo-perl shared-mime-info libglib2.0-bin
  xfce4-settings dbus  # a clipboard manager, for the copy that outlives the viewer
  wmctrl  # maximising and restoring a window from outside, as a desktop does
  x11-xserver-utils  # xmodmap: keys for characters no keyboard has, set before they are typed
  weston qt6-wayland wl-clipboard xwayland  # a Wayland session: compositor, Qt's platform, clipboard, X11 beside
  fcitx5 fcitx5-chinese-addons fcitx5-frontend-qt6  # an input method with pinyin, for typed Chinese
  libwayland-dev wayland-protocols  # a Wayland program of the tests' own, that drags a file
)
# More for this machine only, as .ci/run asks for a desktop's services.
# shellcheck disable=SC2206
packages+=(${ORVANE_EXTRA_PACKAGES:-})

missing=()
for p in "${packages[@]}"; do
  if [[ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]]; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "setup-debian: missing ${missing[*]}, and neither root nor sudo to install them" >&2
  exit 1
fi
echo "setup-debian: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
