#!/usr/bin/env bash
# Makes the sound bank's wave fixtures with sox: the twenty bank files, each a different tone
# and length (so that no two images are alike), and other.wav, a twenty-first unlike all of
# them. Every file is checked with soxi before the tests use it.
set -euo pipefail
dir=$1
rm -rf "$dir"
mkdir -p "$dir"
names=(aircut1 cutting1 grinder1 grinder2 grindoff hake hera1 hera2 heraoku kanoku paper paperoku pi
       pokin toolchg press touch welding weldoku workset)
make() {  # name, frequency, hundredths of a second
  sox -n -r 8000 -c 1 -b 16 "$dir/$1.wav" synth "0.$(printf %02d "$3")" sine "$2"
  [ "$(soxi -t "$dir/$1.wav")" = wav ] || { echo "make_sounds: $1.wav is not a wave file"; exit 1; }
  [ "$(soxi -r "$dir/$1.wav")" = 8000 ] || { echo "make_sounds: $1.wav has the wrong rate"; exit 1; }
}
for i in "${!names[@]}"; do
  make "${names[$i]}" $((300 + 40 * i)) $((2 + i))
done
make other 2500 31
