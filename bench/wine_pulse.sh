# Sourced by the Wine sound benchmarks: a PulseAudio server with a null sink of its own, on
# its own socket in the folder DIR, so that no other program finds it (each benchmark its
# own folder, so two can run at once).
#   start_pulse DIR   (sets PULSE_SERVER, PULSE_RUNTIME_PATH and pulse_pid)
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
