# Sourced by the screenshot scripts: runs a program on a virtual X screen (Xvfb) with a private runtime
# folder. Usage: run_on_virtual_screen WIDTHxHEIGHT PROGRAM [ARGUMENTS...]
run_on_virtual_screen() {
  local size="$1" runtime status=0
  shift
  runtime="$(mktemp -d)"
  XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 ${size}x24" "$@" || status=$?
  rm -rf "$runtime"
  return "$status"
}
