#!/usr/bin/env python3
"""Batch benchmark: a batch of files converted several at a time, against the ffmpeg tool.

Makes eight 20-second 1280x720 fixtures (H.264 picture, AAC sound) and converts them all with
the default MP4 preset three ways, alternating the order over several runs:
  - clipwright-cli --jobs N, N = the machine's cores;
  - the main window's queue with "Convert up to N files at the same time" (bench/queue_bench,
    offscreen);
  - the ffmpeg tool, one file after another with its default threads and the same codecs,
    sizes, rates and bit rates.
Prints the medians of the wall times and their ratios to the tool's.

Usage: bench/batch.py [--build build/release] [--runs 3] [--files 8] [--seconds 20]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from convert import describe, formats


def make_fixture(path, seconds, hue):
    """A 720p H.264 + AAC clip; each file its own picture so no two are alike."""
    subprocess.run(
        ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
         "-f", "lavfi", "-i", f"testsrc2=size=1280x720:rate=30:duration={seconds}",
         "-f", "lavfi", "-i", f"sine=frequency={300 + hue * 50}:sample_rate=48000:"
         f"duration={seconds}",
         "-vf", f"hue=h={hue * 40}", "-c:v", "libx264", "-preset", "fast", "-pix_fmt",
         "yuv420p", "-c:a", "aac", "-b:a", "128k", "-ac", "2", path],
        check=True)


def timed(commands):
    """Runs the commands one after another; their wall time together."""
    start = time.perf_counter()
    for command in commands:
        subprocess.run(command, check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--files", type=int, default=8)
    parser.add_argument("--seconds", type=int, default=20)
    args = parser.parse_args()

    bin_folder = os.path.abspath(os.path.join(args.build, "bin"))
    driver = os.path.join(bin_folder, "transcode_bench")
    cli = os.path.join(bin_folder, "clipwright-cli")
    window = os.path.join(bin_folder, "queue_bench")
    for program in (driver, cli, window):
        if not os.access(program, os.X_OK):
            sys.exit(f"{program} is missing: build the transcode_bench, clipwright-cli and "
                     "queue_bench targets first")
    cores = os.cpu_count() or 1
    index, preset, extension, name = next(f for f in formats(driver) if f[3] == "MP4 Video")
    options = subprocess.run([driver, "--ffmpeg-args", str(index), str(preset)], check=True,
                             capture_output=True, text=True).stdout.split()

    folder = tempfile.mkdtemp(prefix="clipwright-batch-")
    try:
        inputs = []
        for number in range(args.files):
            path = os.path.join(folder, f"clip{number}.mp4")
            make_fixture(path, args.seconds, number)
            inputs.append(path)
        out = os.path.join(folder, "out")

        def ffmpeg_commands():
            return [["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                     "-i", path, *options, os.path.join(out, os.path.basename(path))]
                    for path in inputs]

        sides = {
            "clipwright-cli": lambda: [[cli, "-q", "-f", str(index), "-j", str(cores), "-o",
                                        out, *inputs]],
            "window queue": lambda: [[window, str(cores), str(index), out, *inputs]],
            "ffmpeg": ffmpeg_commands,
        }
        times = {side: [] for side in sides}
        names = list(sides)
        for run in range(args.runs):
            for side in names[run % 3:] + names[:run % 3]:
                fresh(out)
                times[side].append(timed(sides[side]()))
            if run == 0:
                print(f"output (ffmpeg): {describe(os.path.join(out, 'clip0' + extension))}")
        print(f"{args.files} files of {args.seconds} s, 1280x720 H.264 + AAC, to {name}, "
              f"{cores} at once; {args.runs} runs, alternating; median wall times")
        theirs = statistics.median(times["ffmpeg"])
        for side in names:
            ours = statistics.median(times[side])
            print(f"{side:<16}{ours:>8.2f}s{ours / theirs:>7.2f}")
        print(f"ffmpeg options: {' '.join(options)}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
