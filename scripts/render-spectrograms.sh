#!/usr/bin/env bash
# Draws the README's picture: spectrograms of the same sawtooth sweep, 20 Hz to 20 kHz in
# 10 s at 48 kHz, from quorvel-render (left) and from `sox synth` (right), side by side,
# both drawn by SoX's own spectrogram effect and joined by ImageMagick's montage.
# It also measures what the picture shows: after 6.6 s the sweep's fundamental lies above
# 13 kHz and its second harmonic above Nyquist, so below 10 kHz a sawtooth holds nothing
# there. Whatever SoX's low-pass filter finds below 10 kHz in that stretch is aliasing:
# quorvel-render's must stay at or below -100 dBFS (RMS), and SoX's must reach -40 dBFS
# or more (else the picture no longer shows a difference). Exit status: 0 when both hold,
# 1 when one does not, 77 when sox or montage is missing.
# Usage: scripts/render-spectrograms.sh [PATH/TO/quorvel-render] [OUTPUT.png]
set -u
# Paths given are taken from where the script was started; the defaults from the checkout.
render=${1:+$(realpath -m "$1")}
output=${2:+$(realpath -m "$2")}
cd "$(dirname "$0")/.."
render=${render:-build/render/quorvel-render}
output=${output:-docs/render-vs-sox-spectrogram.png}
[ -x "$render" ] || { echo "no quorvel-render at $render: run scripts/build.sh first" >&2; exit 1; }
for tool in sox montage; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d /tmp/quorvel-spectrograms.XXXXXX)
trap 'rm -rf "$work"' EXIT

"$render" -q --waveform sawtooth --no-cyclic --from 20 --to 20000 --duration 10 --rate 48000 \
  "$work/quorvel.wav" || { echo "FAIL: quorvel-render did not write the sweep"; exit 1; }
sox -V1 -n -r 48000 -c 1 -e floating-point -b 32 "$work/sox.wav" synth 10 sawtooth 20:20000 ||
  { echo "FAIL: sox did not write the sweep"; exit 1; }

# One channel of each (quorvel-render writes two equal ones), the same axes and range.
draw() {
  sox -V1 "$1" -n remix 1 spectrogram -x 480 -y 257 -z 120 -t "$2" -c "" -o "$3"
}
draw "$work/quorvel.wav" "quorvel-render: sawtooth 20 Hz - 20 kHz in 10 s" "$work/quorvel.png" &&
  draw "$work/sox.wav" "sox synth 10 sawtooth 20:20000" "$work/sox.png" ||
  { echo "FAIL: sox did not draw the spectrograms"; exit 1; }
mkdir -p "$(dirname "$output")"
montage "$work/quorvel.png" "$work/sox.png" -tile 2x1 -geometry +0+0 "$output" ||
  { echo "FAIL: montage did not join the pictures"; exit 1; }
[ -s "$output" ] && [ "$(head -c 8 "$output" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
  { echo "FAIL: $output is not a PNG"; exit 1; }
echo "wrote $output"

# RMS in dBFS below 10 kHz from 6.6 s to 9.9 s (filtered first, so that the cut makes
# no click of its own).
aliasing() {
  sox -V1 "$1" -n remix 1 sinc -a 150 -10000 trim 6.6 3.3 stats 2>&1 |
    awk '/^RMS lev dB/ { print $4 }'
}
ours=$(aliasing "$work/quorvel.wav")
theirs=$(aliasing "$work/sox.wav")
echo "below 10 kHz, 6.6 - 9.9 s (aliases only): quorvel-render $ours dBFS, sox synth $theirs dBFS"
status=0
awk -v v="$ours" 'BEGIN { exit !(v == "-inf" || v + 0 <= -100) }' ||
  { echo "FAIL: quorvel-render's sweep aliases ($ours dBFS, at most -100)"; status=1; }
awk -v v="$theirs" 'BEGIN { exit !(v != "-inf" && v + 0 >= -40) }' ||
  { echo "FAIL: SoX's sweep shows no aliasing ($theirs dBFS, at least -40): the picture shows no difference"; status=1; }
[ "$status" -eq 0 ] && echo "PASS"
exit "$status"
