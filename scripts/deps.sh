# Sourced by run.sh and test.sh: installs the Debian packages the build needs.
VYR_PACKAGES="g++ cmake ninja-build pkg-config ccache juce-modules-source libfftw3-dev \
libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev libfreetype-dev \
libfontconfig1-dev libjack-jackd2-dev libasound2-dev libx11-dev libxrandr-dev libxinerama-dev \
libxcursor-dev libxext-dev libxcomposite-dev libxrender-dev libgtest-dev libgmock-dev \
libbenchmark-dev xvfb xauth x11-utils fonts-nanum fonts-nanum-coding clang-format python3 \
qpdf poppler-utils"

vyr_install_packages() {
    local missing=""
    for p in $VYR_PACKAGES; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $p"
        fi
    done
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages. Run this once, then start again:"
        echo "  sudo apt-get update && sudo apt-get install -y$missing"
        exit 1
    fi
    echo "Installing:$missing"
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing
}

vyr_jobs() {
    nproc 2>/dev/null || echo 2
}
