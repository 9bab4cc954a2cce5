# Sourced by tools/windows/build, test and package: where the cross-built libraries are, and wine
# set up to run the Windows programs made from them on this machine.
cache=${TESSARO_WIN_CACHE:-/work/wincache}
prefix=$cache/mingw64            # every cross-built library installs here
host=x86_64-w64-mingw32
export WINEDEBUG=-all
# A folder as wine names it (Z: is the whole Linux file system).
wine_folder() { printf 'Z:%s' "${1//\//\\}"; }
# The DLLs a program of the build loads: the libraries' own and the mingw runtime's.
runtime_dll_dirs() {
  local d
  printf '%s\n' "$prefix/bin"
  for d in /usr/lib/gcc/$host/*-posix /usr/$host/lib; do
    [ -d "$d" ] && printf '%s\n' "$d"
  done
}
WINEPATH=$(runtime_dll_dirs | while read -r d; do printf '%s;' "$(wine_folder "$d")"; done)
export WINEPATH
