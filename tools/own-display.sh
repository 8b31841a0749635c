#!/usr/bin/env bash
# Runs one window test on a virtual X server of its own: CTest starts every test of the window test binaries through
# this script, so those tests can run side by side without one window covering another's pixels or taking its
# clicks, whatever display the caller has. Xvfb picks a free display number itself (-displayfd), so two tests
# starting at once never race for one number; the server is gone when the test ends.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/trevix-display.XXXXXX")
trap 'rm -rf "$dir"' EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
server=$!
# The number is written, with its line end, once the server takes connections.
for _ in $(seq 1 600); do
  if grep -q . "$dir/display" 2>/dev/null && [ "$(tail -c 1 "$dir/display" | od -An -c | tr -d ' ')" = '\n' ]; then
    break
  fi
  if ! kill -0 "$server" 2>/dev/null; then
    echo "The virtual X server did not start:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
  fi
  sleep 0.05
done
number=$(head -n 1 "$dir/display")
if [ -z "$number" ]; then
  echo "The virtual X server gave no display number in 30 s." >&2
  kill "$server" 2>/dev/null
  exit 1
fi
DISPLAY=":$number" "$@"
rc=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$rc"
