# The app ends during an SMS code's countdown, first on the binding screen, then with the
# password reset screen left behind: each run must end with status 0 and report nothing about
# the shared instances at exit (a late request is reported on standard error). Under the
# sanitizer build any invalid access or leak at exit fails the run too.
# usage: quit_during_countdown.sh PHONE SCRIPT_DIR WORK_DIR
set -u
phone=$1 scripts=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
cd "$work"
status=0
for script in bind_then_quit.phone reset_then_quit.phone; do
  "$phone" --headless --device "$work/device" --script "$scripts/$script" >out.txt 2>err.txt
  code=$?
  if [ $code -ne 0 ]; then
    echo "FAILED: $script ended with status $code"; cat out.txt err.txt; status=1
  elif grep -q "fnd::Singletons" err.txt; then
    echo "FAILED: $script asked for shared instances after teardown"; cat err.txt; status=1
  fi
done
exit $status
