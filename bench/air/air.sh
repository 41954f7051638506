#!/usr/bin/env bash
# Dials a set of dial strings through the modelled air path (air_path.sh)
# at a grid of tone delays, signal-to-noise ratios and rooms, with the
# project's tone files (after) and plain files of tone alone (before), and
# prints and draws the share of dial strings that each receiver
# (air_receive, built to a telephone's limits, and multimon-ng) decoded
# exactly.
#
# usage: air.sh BUILD_DIR WORK_DIR [--seeds N] [--jobs N] [--design NAME=OPTIONS]...
#   BUILD_DIR  a build of the project (trovanel, air_record, air_receive)
#   WORK_DIR   where the recordings, the results and the picture go
#   --seeds N  noise stretches per dial string and setting (default 4; the
#              threshold search uses at least 26, i.e. 208 trials per point)
#   --jobs N   trials run at once (default: half the processors)
#   --design NAME=OPTIONS  another set of tone files, with `trovanel tones`
#              options (e.g. 'short=--ms 50 --silence 50'); repeatable
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)

# One trial, run by xargs: DESIGN DELAY ROOM SNR SEED INDEX; prints one line
# "DESIGN DELAY ROOM SNR SEED INDEX OWN_OK MULTIMON_OK OWN_HEARD MULTIMON_HEARD".
if [[ ${1:-} == --trial ]]; then
    shift
    work=$1 build=$2 design=$3 delay=$4 room=$5 snr=$6 seed=$7 index=$8
    dial=$(sed -n "$((index + 1))p" "$work/dials.txt")
    expected=${dial//,/}
    in=$work/recordings/$design-$delay-$index.wav
    out=$(mktemp "$work/tmp/trial.XXXXXX.wav")
    "$here/air_path.sh" --reverb "$room" --snr "$snr" --seed "$seed" --noise "$work/noise.wav" \
        "$in" "$out"
    own=$("$build/bench/air/air_receive" "$out")
    heard=$(sox -V1 "$out" -t raw -r 22050 -e signed-integer -b 16 -c 1 - |
        multimon-ng -q -c -a DTMF -t raw - 2>/dev/null | sed -n 's/^DTMF: //p' | tr -d '\n')
    rm -f "$out"
    echo "$design $delay $room $snr $seed $index $([[ $own == "$expected" ]] && echo 1 || echo 0)" \
        "$([[ $heard == "$expected" ]] && echo 1 || echo 0) ${own:--} ${heard:--}"
    exit 0
fi

build=${1:?usage: air.sh BUILD_DIR WORK_DIR [--seeds N] [--jobs N] [--design NAME=OPTIONS]...}
work=${2:?usage: air.sh BUILD_DIR WORK_DIR}
shift 2
seeds=4 jobs=$(($(nproc) / 2 > 0 ? $(nproc) / 2 : 1))
designs=(after before)
declare -A design_options=(
    [after]=""
    [before]="--ms 100 --silence 0 --ramp 0 --low 0.35 --high 0.44"
)
while (($#)); do
    case "$1" in
        --seeds) seeds=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        --design) designs+=("${2%%=*}"); design_options[${2%%=*}]=${2#*=}; shift 2 ;;
        *) echo "air.sh: unknown option $1" >&2; exit 2 ;;
    esac
done

delays=(0 40 100 250)
rooms=(none small medium)
snrs=(none 30 20 15 10 6 3)
threshold_snrs=(10 8 6 5 4.5 4 3.5 3 2.5 2 1.5 1 0.5 0)
threshold_seeds=$((seeds > 26 ? seeds : 26))

mkdir -p "$work"
work=$(cd "$work" && pwd)
build=$(cd "$build" && pwd)

# The dial strings: a number with a repeated digit, every symbol, repeated digits and
# symbols, pauses.
cat >"$work/dials.txt.new" <<'DIALS'
5105550107
0123456789*#
1122334455
66778899000
**##**##
9,*67,4420794600
18005550199
555,555
DIALS
mv "$work/dials.txt.new" "$work/dials.txt"
dial_count=$(wc -l <"$work/dials.txt")
rm -rf "$work/recordings" "$work/tmp" "$work/tones"
mkdir -p "$work/recordings" "$work/tmp" "$work/tones"

# The tone files of each design and the recorded dials.
for design in "${designs[@]}"; do
    # shellcheck disable=SC2086
    "$build/bin/trovanel" tones "$work/tones/$design" ${design_options[$design]} >/dev/null
    for delay in "${delays[@]}"; do
        for ((i = 0; i < dial_count; i++)); do
            "$build/bench/air/air_record" --tones "$work/tones/$design" --delay "$delay" \
                "$work/recordings/$design-$delay-$i.wav" "$(sed -n "$((i + 1))p" "$work/dials.txt")"
        done
    done
    "$build/bench/air/air_record" --tones "$work/tones/$design" --delay 100 \
        "$work/tmp/twelve-$design.wav" 123456789012
done
# The noise, made once before the trials share it.
"$here/air_path.sh" --snr 10 --noise "$work/noise.wav" "$work/recordings/after-0-0.wav" \
    "$work/tmp/first.wav"

{
    for design in "${designs[@]}"; do
        for delay in "${delays[@]}"; do
            for room in "${rooms[@]}"; do
                for snr in "${snrs[@]}"; do
                    n=$seeds
                    [[ $snr == none ]] && n=1
                    for ((seed = 0; seed < n; seed++)); do
                        for ((i = 0; i < dial_count; i++)); do
                            echo "$design $delay $room $snr $seed $i"
                        done
                    done
                done
            done
        done
        for snr in "${threshold_snrs[@]}"; do
            for ((seed = 0; seed < threshold_seeds; seed++)); do
                for ((i = 0; i < dial_count; i++)); do
                    echo "$design 100 none $snr $((seed + 1000)) $i"
                done
            done
        done
    done
} >"$work/trials.txt"
echo "air: $(wc -l <"$work/trials.txt") trials on $jobs processors"
xargs -P "$jobs" -L 1 "$0" --trial "$work" "$build" <"$work/trials.txt" >"$work/results.txt"

# The tables: per design and room, the share of exact dial strings per tone
# delay and signal-to-noise ratio, "own/multimon-ng" in per cent.
{
    for design in "${designs[@]}"; do
        options=${design_options[$design]}
        seconds=$(soxi -D "$work/tmp/twelve-$design.wav")
        echo "tone files '$design' (${options:-the defaults}): a 12-digit dial at tone delay 100 takes ${seconds} s"
        for room in "${rooms[@]}"; do
            echo
            printf 'room %-8s' "$room"
            for snr in "${snrs[@]}"; do
                [[ $snr == none ]] && printf '%10s' clean || printf '%10s' "$snr dB"
            done
            echo
            for delay in "${delays[@]}"; do
                printf 'delay %4s  ' "$delay"
                for snr in "${snrs[@]}"; do
                    awk -v d="$design" -v t="$delay" -v r="$room" -v s="$snr" '
                        $1 == d && $2 == t && $3 == r && $4 == s && $5 < 1000 { n++; own += $7; mm += $8 }
                        END { printf "%10s", n ? sprintf("%d/%d", 100 * own / n, 100 * mm / n) : "-" }
                    ' "$work/results.txt"
                done
                echo
            done
        done
        echo
        # The threshold: the lowest ratio from which on every higher one
        # tested at least 99 % of the dial strings decode exactly.
        for receiver in 7 8; do
            awk -v d="$design" -v col="$receiver" '
                $1 == d && $5 >= 1000 { if (!($4 in n)) snr[++count] = $4; n[$4]++; ok[$4] += $col }
                END {
                    for (i = 1; i <= count; i++) for (j = i + 1; j <= count; j++)
                        if (snr[j] + 0 > snr[i] + 0) { t = snr[i]; snr[i] = snr[j]; snr[j] = t }
                    best = "none"
                    for (i = 1; i <= count; i++) {
                        if (ok[snr[i]] >= 0.99 * n[snr[i]]) best = snr[i]; else break
                    }
                    line = ""
                    for (i = 1; i <= count; i++) line = line sprintf(" %s:%.1f", snr[i], 100 * ok[snr[i]] / n[snr[i]])
                    printf "threshold at tone delay 100, no room, %s: %s dB (%d trials a point;%s)\n",
                        col == 7 ? "own receiver" : "multimon-ng", best, n[snr[1]], line
                }' "$work/results.txt"
        done
        echo
    done
    first=${designs[0]} second=${designs[1]}
    awk -v a="$(soxi -D "$work/tmp/twelve-$first.wav")" -v b="$(soxi -D "$work/tmp/twelve-$second.wav")" \
        -v x="$first" -v y="$second" \
        'BEGIN { printf "12-digit dial at tone delay 100: %s %.3f s, %s %.3f s, ratio %.2f\n", x, a, y, b, a / b }'
} | tee "$work/table.txt"

# What the receivers heard where they were wrong, for a look.
awk '$7 == 0 || $8 == 0' "$work/results.txt" >"$work/misses.txt"

# The picture: per design and room, the share against the ratio, one line
# per tone delay and receiver; "clean" is drawn at 40 dB.
if command -v gnuplot >/dev/null; then
    for design in "${designs[@]}"; do
        for room in "${rooms[@]}"; do
            for delay in "${delays[@]}"; do
                awk -v d="$design" -v t="$delay" -v r="$room" '
                    $1 == d && $2 == t && $3 == r && $5 < 1000 {
                        s = $4 == "none" ? 40 : $4; n[s]++; own[s] += $7; mm[s] += $8 }
                    END { for (s in n) printf "%s %f %f\n", s, 100 * own[s] / n[s], 100 * mm[s] / n[s] }
                ' "$work/results.txt" | sort -n >"$work/plot-$design-$room-$delay.dat"
            done
        done
    done
    {
        echo "set terminal pngcairo size 1400,$((380 * ${#rooms[@]})) font ',10'"
        echo "set output '$work/air.png'"
        echo "set multiplot layout ${#rooms[@]},${#designs[@]} title 'Dial strings decoded exactly (solid: receiver to the limits, dashed: multimon-ng)'"
        echo "set xrange [0:42]; set yrange [-5:105]; set key center right"
        echo "set xlabel 'signal-to-noise ratio, dB (40 = clean)'; set ylabel '% exact'"
        echo "set xtics (0,3,6,10,15,20,30,'clean' 40); set grid"
        for room in "${rooms[@]}"; do
            for design in "${designs[@]}"; do
                echo "set title 'tone files $design, room $room'"
                plot="plot"
                color=1
                for delay in "${delays[@]}"; do
                    f=$work/plot-$design-$room-$delay.dat
                    plot+=" '$f' using 1:2 with linespoints lc $color lw 2 title 'delay $delay',"
                    plot+=" '$f' using 1:3 with linespoints lc $color dt 2 notitle,"
                    color=$((color + 1))
                done
                echo "${plot%,}"
            done
        done
        echo "unset multiplot"
    } >"$work/air.gp"
    gnuplot "$work/air.gp"
    echo "air: the picture is $work/air.png"
else
    echo "air: gnuplot is not installed; no picture"
fi
