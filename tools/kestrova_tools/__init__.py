"""Companion tools for Kestrova's output files: video (a recording to MP4),
heatmap (a pixel benchmark map to a picture) and bench-report (bench.txt to
a table of runs). Run as python3 -m kestrova_tools COMMAND, with tools/ on
PYTHONPATH.
"""
