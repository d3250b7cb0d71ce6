#!/bin/sh
# Installs what building and testing faxgate needs on a fresh Debian machine.
# Packages already present are left alone; nothing is installed without need.
set -e
need=""
have() { dpkg -s "$1" >/dev/null 2>&1; }
# clang and its runtime build the fuzz targets (tools/run-fuzz.sh).
for pkg in g++ cmake make libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev; do
  have "$pkg" || need="$need $pkg"
done
# Independent image tools that the converter's interop tests and bench use.
for pkg in imagemagick netpbm; do
  have "$pkg" || need="$need $pkg"
done
# The board substitutes: fax TIFF, text through a real font, PostScript and
# PDF through ghostscript, PNG previews, the T.30 fax engine; the status
# page's HTTP library; poppler's tools and libtiff's tools check printed
# pages in the tests; chromium drives the status page's browser test.
for pkg in libtiff-dev libtiff-tools libfreetype-dev fonts-dejavu-core ghostscript libpng-dev \
           libspandsp-dev libcpp-httplib-dev poppler-utils chromium chromium-driver pkg-config; do
  have "$pkg" || need="$need $pkg"
done
if [ -n "$need" ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $need
fi
