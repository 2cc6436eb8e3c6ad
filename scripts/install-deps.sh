#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when any is missing.
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config libncurses-dev libzip-dev libpcre2-dev
          libsqlite3-dev zlib1g-dev   # the trash of deleted messages, its CRC-32
          googletest libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev
          groff-base dpkg-dev     # the manual pages' check; the .deb's dependencies
          lintian                 # the .deb checked as Debian checks its packages
          ncurses-term            # terminfo entries such as xterm-16color, for the presenter's tests
          unzip                   # the end-to-end tests read the node archives back with it
          locales                 # localedef and its sources, for the Latin-1 locale below
          clang libclang-rt-dev)  # clang and its libFuzzer, for fuzz/run.sh

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# A Latin-1 locale, for the end-to-end test of a terminal whose character set
# is not UTF-8.
if ! locale -a 2>/dev/null | grep -qix 'en_US\.iso88591'; then
  echo "Making the locale en_US.ISO-8859-1"
  "${sudo_cmd[@]}" localedef -i en_US -f ISO-8859-1 en_US.ISO-8859-1
fi
