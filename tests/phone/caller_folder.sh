# The simulator started from a folder of the user's (not the repository): relative paths given
# on its command line and in `shot` steps are that folder's, a path it cannot read is named in
# full, and with no display, no script and no terminal it says how to give one and fails.
# usage: caller_folder.sh PHONE WORK_DIR
set -u
phone=$1
work=$2
rm -rf "$work"
mkdir -p "$work/caller"
cd "$work/caller"
status=0
failed() { echo "FAILED: $*"; status=1; }

# A script and a device folder named relative to the caller, and a shot with a relative name.
printf 'wait 2\nshot x.png\n' >s.phone
if ! "$phone" --headless --script ./s.phone --device ./dev >out.txt 2>err.txt; then
  failed "a relative script did not run"; cat out.txt err.txt
fi
[ -s x.png ] || failed "the shot x.png is not in the caller's folder"
[ -d dev/home ] || failed "the device folder ./dev is not in the caller's folder"

# The same from a folder below, through "..".
mkdir -p below
(cd below && "$phone" --headless --script ../s.phone --device ../dev >out.txt 2>err.txt) ||
  failed "a script named through .. did not run"
[ -s below/x.png ] || failed "the shot x.png is not in the folder the phone started in"

# A script it cannot read: the message names the absolute path tried; nothing is set up.
"$phone" --headless --script ./missing.phone --device ./dev-missing >out.txt 2>err.txt
code=$?
[ "$code" -eq 2 ] || failed "a missing script exits $code, not 2"
grep -qF "$PWD/missing.phone" err.txt || { failed "the message does not name $PWD/missing.phone"; cat err.txt; }
[ ! -e dev-missing ] || failed "a missing script still made the device folder"
printf 'wait 1\n' >locked.phone
chmod 000 locked.phone
if ! cat locked.phone >/dev/null 2>&1; then  # root reads every file
  "$phone" --headless --script ./locked.phone --device ./dev-locked >out.txt 2>err.txt
  code=$?
  [ "$code" -eq 2 ] || failed "an unreadable script exits $code, not 2"
  grep -qF "$PWD/locked.phone" err.txt || { failed "the message does not name $PWD/locked.phone"; cat err.txt; }
fi

# No display, no script, standard input not a terminal: it says so, how to give a script or
# get a window, and fails before setting anything up.
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$phone" --device ./dev-none </dev/null >out.txt 2>err.txt
code=$?
[ "$code" -ne 0 ] || failed "with nothing to run it exits 0"
for text in "no display and no script" "--script FILE" "xvfb-run" "DISPLAY"; do
  grep -qF -- "$text" err.txt || failed "the message does not say \"$text\""
done
[ ! -e dev-none ] || failed "with nothing to run it still made the device folder"
[ "$status" -eq 0 ] && echo "ok" || cat err.txt
exit $status
