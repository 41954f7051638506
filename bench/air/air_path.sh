#!/usr/bin/env bash
# The path of a dial from the handheld's speaker to a telephone's receiver,
# as a chain of sox effects on a recorded dial:
#
#   speaker: to 48 kHz, the volume (clipping at full level), its band
#   air:     the distance as attenuation, a room's reverberation
#   noise:   band-limited background noise mixed in at a signal-to-noise ratio
#   phone:   the microphone's band, the telephone's 8 kHz sampling
#
# usage: air_path.sh [SETTINGS] IN.wav OUT.wav
#   --volume DB         speaker gain before it clips at full level (0)
#   --speaker-band F-F  the speaker's band in Hz (300-3400)
#   --distance DB       attenuation from speaker to microphone (12)
#   --reverb ROOM       none, small, medium, large, or sox's reverb arguments
#                       in quotes (reverberance% HF-damping% room-scale% ...)
#   --snr DB            noise below the tone's level, or none (none)
#   --seed N            which stretch of the fixed noise (0)
#   --noise FILE        the noise, made once (deterministic) when missing
#                       (default: noise.wav beside OUT.wav)
#   --mic-band F-F      the microphone's band in Hz (200-3600)
#   --rate HZ           the telephone's sampling rate (8000)
#
# The signal-to-noise ratio is that of the direct sound at the microphone:
# the tone's RMS level (the loudest 50 ms of IN.wav) plus the volume minus
# the distance, against the RMS level of the noise, which lies in the
# band of the speaker.
set -euo pipefail

volume=0 speaker_band=300-3400 distance=12 reverb=none snr=none seed=0
noise= mic_band=200-3600 rate=8000
while (($# > 2)); do
    case "$1" in
        --volume) volume=$2 ;;
        --speaker-band) speaker_band=$2 ;;
        --distance) distance=$2 ;;
        --reverb) reverb=$2 ;;
        --snr) snr=$2 ;;
        --seed) seed=$2 ;;
        --noise) noise=$2 ;;
        --mic-band) mic_band=$2 ;;
        --rate) rate=$2 ;;
        *) echo "air_path.sh: unknown setting $1" >&2; exit 2 ;;
    esac
    shift 2
done
(($# == 2)) || { sed -n '2,/^set/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }
in=$1 out=$2

# The rooms: reverberance %, HF damping %, room scale %, stereo depth %,
# pre-delay ms, wet gain dB (sox's reverb; the dry sound is kept).
case "$reverb" in
    none) room=() ;;
    small) room=(reverb 40 50 20 0 0 -6) ;;
    medium) room=(reverb 50 50 50 0 5 -4) ;;
    large) room=(reverb 70 50 100 0 20 -2) ;;
    *) read -ra room <<<"reverb $reverb" ;;
esac

calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

# -R: sox's own random numbers (dither) repeat from run to run.
sox=(sox -R -V1)
speaker=(rate 48000 gain "$volume" sinc "$speaker_band" gain "-$distance" "${room[@]}" pad 0 0.3)
phone=(sinc "$mic_band" rate "$rate")

if [[ $snr == none ]]; then
    "${sox[@]}" "$in" -b 16 "$out" "${speaker[@]}" "${phone[@]}"
    exit 0
fi

# The noise: a minute of white noise in the speaker's band at an RMS
# level of -30 dB of full scale, the same every time it is made.
noise=${noise:-$(dirname "$out")/noise.wav}
if [[ ! -s $noise ]]; then
    tmp=$noise.$$.wav
    "${sox[@]}" -n -r 48000 -b 32 -e float "$tmp" synth 60 whitenoise sinc "$speaker_band"
    level=$("${sox[@]}" "$tmp" -n stats 2>&1 | sed -n 's/^RMS lev dB *//p')
    "${sox[@]}" "$tmp" -e float "$noise.$$.norm.wav" gain "$(calc "-30 - ($level)")"
    mv "$noise.$$.norm.wav" "$noise"
    rm -f "$tmp"
fi

tone=$("${sox[@]}" "$in" -n stats -w 0.05 2>&1 | sed -n 's/^RMS Pk dB *//p')
length=$(calc "$(soxi -D "$in") + 0.5")
noise_gain=$(calc "$tone + $volume - $distance - ($snr) + 30")
offset=$(calc "($seed * 7.919) % (60 - $length - 1)")
"${sox[@]}" -m -v 1 "|${sox[*]} $(printf '%q' "$in") -p ${speaker[*]}" \
    -v 1 "|${sox[*]} $(printf '%q' "$noise") -p trim $offset $length gain $noise_gain" \
    -b 16 "$out" "${phone[@]}"
