# The picture of bench/README.md: MB/s by tool and file, from the data that
# bench_conf --plot-data writes. gnuplot -e "data='FILE'; out='FILE.svg'" mbps.gp
# (names without a quote: they are gnuplot strings)
set terminal svg size 1100,560 dynamic font "sans,11"
set output out
set title "bench\\_conf: MB/s of the file read over the minimum time (Release)"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set datafile missing "-"
set key outside right top vertical
set ylabel "MB/s"
set logscale y
set yrange [1:*]
set xtics rotate by -20 noenhanced
set grid ytics
plot for [col=2:*] data using col:xtic(1) title columnheader(col) noenhanced
