#!/usr/bin/env python3
"""Conversion benchmark: Clipwright's transcoder against the ffmpeg tool, side by side.

Makes a 30-second 640x480 fixture with sound, then converts it with each output format's
default preset, once through bench/transcode_bench (the transcoder, driven like the converter
component drives a task) and once through the ffmpeg tool with the same codecs, sizes, rates
and bit rates on one codec thread. The two alternate over several runs; the medians of the wall
times and CPU times, their ratios and the peak resident memory of each side are printed per
preset.

Usage: bench/convert.py [--build build/release] [--runs 5] [--seconds 30] [--keep DIR]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def run_measured(command):
    """Runs command; returns (wall seconds, CPU seconds, peak resident KiB) of that child
    alone. CPU time (user + system) stays meaningful on a busy machine, where wall time
    also measures the neighbours."""
    with tempfile.TemporaryFile() as errors:
        start = time.perf_counter()
        child = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=errors)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        if child.returncode != 0:
            errors.seek(0)
            sys.exit(f"failed ({child.returncode}): {' '.join(command)}\n"
                     f"{errors.read().decode(errors='replace')}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def make_fixture(path, seconds):
    """H.264 picture of testsrc2 with a 48 kHz stereo tone in AAC, as a camera might give."""
    subprocess.run(
        ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
         "-f", "lavfi", "-i", f"testsrc2=size=640x480:rate=25:duration={seconds}",
         "-f", "lavfi", "-i", f"sine=frequency=440:sample_rate=48000:duration={seconds}",
         "-c:v", "libx264", "-preset", "fast", "-pix_fmt", "yuv420p",
         "-c:a", "aac", "-b:a", "128k", "-ac", "2", path],
        check=True)


def describe(path):
    """What ffprobe sees in an output: codec, size or rate and channels, per stream."""
    text = subprocess.run(
        ["ffprobe", "-v", "error", "-of", "csv=p=0", "-show_entries",
         "stream=codec_name,width,height,avg_frame_rate,sample_rate,channels,bit_rate", path],
        check=True, capture_output=True, text=True).stdout
    return " | ".join(line.strip(",") for line in text.split())


def formats(driver):
    """(index, default preset, extension, name) of each output format, from the driver."""
    lines = subprocess.run([driver, "--list"], check=True, capture_output=True,
                           text=True).stdout.splitlines()
    result = []
    for line in lines:
        index, preset, extension, name = line.split(" ", 3)
        result.append((int(index), int(preset), extension, name))
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=int, default=30)
    parser.add_argument("--keep", help="keep fixture and outputs in this folder")
    args = parser.parse_args()

    driver = os.path.abspath(os.path.join(args.build, "bin", "transcode_bench"))
    if not os.access(driver, os.X_OK):
        sys.exit(f"{driver} is missing: build the transcode_bench target first")
    folder = args.keep or tempfile.mkdtemp(prefix="clipwright-bench-")
    os.makedirs(folder, exist_ok=True)
    try:
        fixture = os.path.join(folder, "fixture.mp4")
        make_fixture(fixture, args.seconds)
        print(f"fixture: {describe(fixture)}")
        print(f"{args.runs} runs each, alternating; medians of wall and CPU time (user +"
              " system), peak RSS\n")
        print(f"{'preset':<16}{'wall cw':>9}{'wall ff':>9}{'ratio':>7}{'cpu cw':>9}"
              f"{'cpu ff':>9}{'ratio':>7}{'RSS cw':>10}{'RSS ff':>10}")
        for index, preset, extension, name in formats(driver):
            options = subprocess.run([driver, "--ffmpeg-args", str(index), str(preset)],
                                     check=True, capture_output=True, text=True).stdout.split()
            ours = os.path.join(folder, f"clipwright{extension}")
            theirs = os.path.join(folder, f"ffmpeg{extension}")
            commands = {
                "clipwright": [driver, str(index), str(preset), fixture, ours],
                "ffmpeg": ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                           "-threads", "1", "-i", fixture, *options, "-threads", "1",
                           "-filter_threads", "1", theirs],
            }
            times = {side: [] for side in commands}
            cpu = {side: [] for side in commands}
            memory = {side: 0 for side in commands}
            for run in range(args.runs):
                order = ["clipwright", "ffmpeg"] if run % 2 == 0 else ["ffmpeg", "clipwright"]
                for side in order:
                    wall, used, peak = run_measured(commands[side])
                    times[side].append(wall)
                    cpu[side].append(used)
                    memory[side] = max(memory[side], peak)
            ours_time = statistics.median(times["clipwright"])
            theirs_time = statistics.median(times["ffmpeg"])
            ours_cpu = statistics.median(cpu["clipwright"])
            theirs_cpu = statistics.median(cpu["ffmpeg"])
            print(f"{name:<16}{ours_time:>8.2f}s{theirs_time:>8.2f}s"
                  f"{ours_time / theirs_time:>7.2f}{ours_cpu:>8.2f}s{theirs_cpu:>8.2f}s"
                  f"{ours_cpu / theirs_cpu:>7.2f}"
                  f"{memory['clipwright'] / 1024:>8.1f}MB{memory['ffmpeg'] / 1024:>8.1f}MB")
            print(f"    ffmpeg options: {' '.join(options)}")
            print(f"    clipwright: {describe(ours)}")
            print(f"    ffmpeg:     {describe(theirs)}")
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
