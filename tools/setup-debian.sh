#!/usr/bin/env bash
# Installs everything Vorkeep needs to build, test and benchmark on Debian 12.
set -euo pipefail
packages=(
    cmake ninja-build g++ zlib1g-dev                       # core and command-line tool
    qt6-base-dev qt6-base-dev-tools libqscintilla2-qt6-dev # window program
    libgtest-dev googletest                                # tests
    jq                                                     # reading the --json output in tests
    xvfb xauth x11-utils xdotool imagemagick               # screenshots under a virtual display
    clang libclang-rt-14-dev                               # fuzzing
    clang-format                                           # the format check
    groff-base                                             # checking the manual pages
    libfuse3-dev fuse3                                     # browsing restore points as folders
    libdeflate-dev                                         # fast whole-buffer inflate and deflate
    libre2-dev                                             # regular expressions that cannot hang
    desktop-file-utils appstream xdg-utils shared-mime-info systemd  # what the desktop sees
    libfile-mimeinfo-perl libglib2.0-bin                    # xdg-mime's type lookup, gio open
    dpkg-dev fakeroot lintian file                         # the .deb package
    poppler-utils unrtf chromium python3                   # reading back exports
    hyperfine pigz time                                    # benchmarks
    git                                                    # the grep benchmark's reference
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
