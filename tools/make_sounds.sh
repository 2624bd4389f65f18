#!/usr/bin/env bash
# Regenerates content/sounds/*.wav: small mono 16-bit clips at the mixer's 48 kHz, byte-identical on every run.
# sox runs with -R (repeatable: fixed seed for noise and dither); espeak-ng makes the voice line.
# Needs sox and espeak-ng (scripts/deps installs both). Usage: tools/make_sounds.sh [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-content/sounds}"
mkdir -p "$out"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
src="$tmp/22k"
mkdir "$src"

# Every clip is made at 22050 Hz (in $src, going to 48 kHz at the end), mono, 16-bit, peaks normalised
# to -1 dBFS, faded in and out so nothing clicks.
# The tops are rolled off: harsh partials above ~6 kHz are what made the first set tiring.
fmt=(-r 22050 -c 1 -b 16 -e signed-integer)
out48=(-r 48000 -c 1 -b 16 -e signed-integer)
sx() { sox -R -V1 "$@"; }
note() { # note FILE SECONDS FREQ [WAVE]: a plucked tone with a short attack and a smooth tail
  sx -n "${fmt[@]}" "$1" synth "$2" "${4:-sine}" "$3" fade q 0.005 "$2" "$(awk "BEGIN{print $2*0.7}")"
}

# Nani: a surprised "Nani?!" with a rising end. The Klatt voice and a soft top keep the vowel from buzzing;
# the silence is trimmed after the bend (which delays its input) so the fades sit on the voice itself.
espeak-ng -v ja+klatt -s 150 -p 75 -w "$tmp/nani_raw.wav" "なに？！"
sx "$tmp/nani_raw.wav" "${fmt[@]}" "$tmp/nani_bent.wav" vol 0.5 bend 0.2,300,0.15 lowpass 3000 equalizer 2400 1q -4
sx "$tmp/nani_bent.wav" "$tmp/nani_trim.wav" silence 1 0.002 1% reverse silence 1 0.01 0.5% reverse
sx "$tmp/nani_trim.wav" "${fmt[@]}" "$src/Nani.wav" fade q 0.012 "$(soxi -D "$tmp/nani_trim.wav")" 0.06 gain -n -1

# RedEyes: a low growl that rises into a breath of air; shorter and darker than the slap it leads to.
sx -n "${fmt[@]}" "$tmp/growl.wav" synth 0.3 sawtooth 60:200 synth 0.3 brownnoise mix tremolo 24 50 \
  overdrive 5 lowpass 1200 lowpass 1600
sx -n "${fmt[@]}" "$tmp/air.wav" synth 0.3 pinknoise highpass 600 lowpass 3500 fade h 0.18 0.3 0.04 vol 0.5
sx -m "$tmp/growl.wav" "$tmp/air.wav" "${fmt[@]}" "$src/RedEyes.wav" fade q 0.04 0.3 0.1 gain -n -3

# Slap: a noise crack with a fast decay over a body thump and a short room tail, compressed so it is the
# densest beat of all.
sx -n "${fmt[@]}" "$tmp/crack.wav" synth 0.4 whitenoise highpass 900 lowpass 6500 fade h 0.0015 0.14 0.13 pad 0 0.26
sx -n "${fmt[@]}" "$tmp/body.wav" synth 0.3 sine 200:75 fade h 0.0015 0.3 0.28 vol 0.8 pad 0 0.1
sx -m "$tmp/crack.wav" "$tmp/body.wav" "${fmt[@]}" "$tmp/slap_dry.wav" overdrive 4 lowpass 7000 \
  compand 0.002,0.08 -60,-60,-20,-10,0,-4 0
sx "$tmp/slap_dry.wav" "${fmt[@]}" "$src/Slap.wav" reverb 25 50 30 100 0 0 trim 0 0.4 gain -n -1 \
  fade h 0.0015 0.4 0.12

# Click: a short soft tick of two sines for UI buttons (a square wave's upper partials were harsh).
sx -n "${fmt[@]}" "$src/Click.wav" synth 0.035 sine 1400 synth 0.035 sine mix 2100 fade h 0.002 0.035 0.03 \
  lowpass 3500 gain -n -3

# Whoosh: filtered noise that swells and fades, for the flight.
sx -n "${fmt[@]}" "$src/Whoosh.wav" synth 1.0 pinknoise bandpass 900 600h tremolo 3 40 \
  fade q 0.45 1.0 0.5 gain -n -2

# Coins: two bright pings, the second longer.
note "$tmp/c1.wav" 0.09 1975
note "$tmp/c2.wav" 0.35 2637
sx "$tmp/c1.wav" "$tmp/c2.wav" "${fmt[@]}" "$src/Coins.wav" echo 0.8 0.7 40 0.3 gain -n -1

# Land: a heavy low thud.
sx -n "${fmt[@]}" "$tmp/thud.wav" synth 0.35 sine 90:38 fade l 0.002 0.35 0.32
sx -n "${fmt[@]}" "$tmp/dust.wav" synth 0.35 brownnoise lowpass 400 fade l 0.002 0.35 0.33 vol 0.5
sx -m "$tmp/thud.wav" "$tmp/dust.wav" "${fmt[@]}" "$src/Land.wav" gain -n -1

# Win: a rising C major arpeggio.
note "$tmp/w1.wav" 0.11 523.25 triangle
note "$tmp/w2.wav" 0.11 659.25 triangle
note "$tmp/w3.wav" 0.11 783.99 triangle
note "$tmp/w4.wav" 0.45 1046.5 triangle
sx "$tmp/w1.wav" "$tmp/w2.wav" "$tmp/w3.wav" "$tmp/w4.wav" "${fmt[@]}" "$src/Win.wav" gain -n -1

# Lose: descending tones, the last one drooping.
note "$tmp/l1.wav" 0.22 392.0 square
note "$tmp/l2.wav" 0.22 369.99 square
note "$tmp/l3.wav" 0.22 349.23 square
sx -n "${fmt[@]}" "$tmp/l4.wav" synth 0.5 square 329.63:300 fade q 0.005 0.5 0.35
sx "$tmp/l1.wav" "$tmp/l2.wav" "$tmp/l3.wav" "$tmp/l4.wav" "${fmt[@]}" "$src/Lose.wav" lowpass 2500 gain -n -3

# Boing: a springy rise with a fast wobble, for the trampoline.
sx -n "${fmt[@]}" "$src/Boing.wav" synth 0.5 sine 140:420 synth 0.5 sine fmod 11 fade q 0.006 0.5 0.3 \
  lowpass 4000 gain -n -1

# NewBest: a short bright sting, two quick notes into a high chord.
note "$tmp/b1.wav" 0.07 1046.5 triangle
note "$tmp/b2.wav" 0.07 1318.5 triangle
sx -n "${fmt[@]}" "$tmp/b3.wav" synth 0.5 triangle 1568 synth 0.5 sine mix 2093 synth 0.5 sine mix 2637 \
  fade q 0.004 0.5 0.4
sx "$tmp/b1.wav" "$tmp/b2.wav" "$tmp/b3.wav" "${fmt[@]}" "$src/NewBest.wav" lowpass 6000 echo 0.8 0.6 60 0.25 \
  gain -n -1

# SlowMo: a low whoosh that bends down as time slows.
sx -n "${fmt[@]}" "$tmp/sm_air.wav" synth 1.0 pinknoise bandpass 1400 1000h bend 0.1,-1500,0.8 lowpass 2500
sx -n "${fmt[@]}" "$tmp/sm_tone.wav" synth 1.0 sine 220:45 vol 0.4
sx -m "$tmp/sm_air.wav" "$tmp/sm_tone.wav" "${fmt[@]}" "$src/SlowMo.wav" fade q 0.12 1.0 0.55 gain -n -1

# Music: a quiet 12 s bed that loops without a seam: four chords of a swelling pad under a plucked
# arpeggio on eighths (80 bpm). The game plays it looped and ducks it under the beats.
chords=("261.63 329.63 392.00" "220.00 261.63 329.63" "174.61 220.00 261.63" "196.00 246.94 293.66")
pads=() plucks=()
for i in 0 1 2 3; do
  read -r a b c <<<"${chords[$i]}"
  # Each chord swells in and overlaps the next by 0.8 s.
  sx -n "${fmt[@]}" "$tmp/pad$i.wav" synth 3.8 sine "$a" synth 3.8 sine mix "$b" synth 3.8 sine mix "$c" \
    synth 3.8 triangle mix "$(awk "BEGIN{print $a/2}")" tremolo 0.4 15 fade h 0.9 3.8 1.3 pad "$((i * 3))"
  pads+=("$tmp/pad$i.wav")
  j=0
  for f in "$a" "$b" "$c" "$b" "$(awk "BEGIN{print $a*2}")" "$c" "$b" "$c"; do
    sx -n "${fmt[@]}" "$tmp/pluck$i$j.wav" synth 0.7 pluck "$(awk "BEGIN{print $f*2}")" fade q 0.003 0.7 0.5 \
      pad "$(awk "BEGIN{print $i*3 + $j*0.375}")"
    plucks+=("$tmp/pluck$i$j.wav")
    j=$((j + 1))
  done
done
sx -m "${pads[@]}" "${fmt[@]}" "$tmp/pads.wav" lowpass 1500
sx -m "${plucks[@]}" "${fmt[@]}" "$tmp/plucks.wav" lowpass 2500
sx -m -v 0.7 "$tmp/pads.wav" -v 0.45 "$tmp/plucks.wav" "${fmt[@]}" "$tmp/bed.wav"
# What rings on past 12 s is folded back onto the start, so the end runs straight into the beginning.
sx "$tmp/bed.wav" "$tmp/bed_head.wav" trim 0 12
sx "$tmp/bed.wav" "$tmp/bed_tail.wav" trim 12
sx -m "$tmp/bed_head.wav" "$tmp/bed_tail.wav" "${fmt[@]}" "$src/Music.wav" gain -n -3

# Last, every clip goes to the mixer's 48 kHz with sox's very-high-quality resampler, so the game
# does no resampling at start-up. The music is resampled as three copies end to end and the middle one
# kept, so its loop stays periodic across the join.
for f in Nani RedEyes Slap Click Whoosh Coins Land Win Lose Boing NewBest SlowMo; do
  sx "$src/$f.wav" "${out48[@]}" "$out/$f.wav" rate -v 48000
done
sx "$src/Music.wav" "$src/Music.wav" "$src/Music.wav" "${out48[@]}" "$out/Music.wav" rate -v 48000 \
  trim "$((12 * 48000))s" "$((12 * 48000))s"

for f in Nani RedEyes Slap Click Whoosh Coins Land Win Lose Boing NewBest SlowMo; do
  size=$(stat -c %s "$out/$f.wav")
  [ "$size" -le 131072 ] || { echo "make_sounds: $out/$f.wav is $size bytes (limit 128 KB)" >&2; exit 1; }
done
size=$(stat -c %s "$out/Music.wav")
[ "$size" -le 1572864 ] || { echo "make_sounds: $out/Music.wav is $size bytes (limit 1.5 MB)" >&2; exit 1; }
echo "make_sounds: wrote 12 clips and the music to $out"
