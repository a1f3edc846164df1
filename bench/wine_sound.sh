# Sourced by the Wine sound benchmarks, with root set to the checkout.

# prepare_disc SOUNDBENCH.EXE WORK COPY: into WORK, with the program copied there as COPY
# (the linker rewrites a program in place, so a build meanwhile leaves the copy alone) and
# the 74-minute disc made once; sets bench (the copy) and cue (the sheet's Windows path).
prepare_disc() {
  local program dir
  program=$(realpath "$1")
  dir=$(realpath -m "$2")
  mkdir -p "$dir"
  cd "$dir"
  [ "$program" = "$dir/$3" ] || cp "$program" "$3"
  bench=$dir/$3
  [ -f disc74.bin ] || python3 "$root/bench/make_disc.py" disc74 333000
  cue="Z:$dir/disc74.cue"
  cue=${cue//\//\\}
  export DECK_WINEPREFIX=${DECK_WINEPREFIX:-$root/build/wineprefix-sound}
}

# start_pulse DIR: a PulseAudio server with a null sink of its own, on its own socket in the
# folder DIR, so that no other program finds it (each benchmark its own folder, so two can
# run at once); sets PULSE_SERVER, PULSE_RUNTIME_PATH and pulse_pid.
start_pulse() {
  local pulse=$1
  mkdir -p "$pulse"
  export PULSE_RUNTIME_PATH=$pulse PULSE_SERVER=unix:$pulse/native
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    -L module-null-sink -L "module-native-protocol-unix socket=$pulse/native auth-anonymous=1" \
    > "$pulse/pulse.log" 2>&1 &
  pulse_pid=$!
  for _ in $(seq 50); do [ -S "$pulse/native" ] && break; sleep 0.1; done
}
