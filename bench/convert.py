#!/usr/bin/env python3
"""Conversion benchmark: Clipwright's transcoder against the ffmpeg tool, side by side.

Makes a fixture with sound (30 seconds of 640x480 unless told otherwise), then converts it with
each output format's default preset, once through bench/transcode_bench (the transcoder,
driven like the converter component drives a task) and once through the ffmpeg tool with the
same codecs, sizes, rates and bit rates, on one codec thread or on the tool's own threads. The
sides alternate over several runs; the medians of the wall times and CPU times, their ratios
and the peak resident memory of each side are printed per preset.

Usage: bench/convert.py [--build build/release] [--runs 5] [--seconds 30] [--size 640x480]
                        [--formats MP4,AVI] [--tool-threads one|default] [--keep DIR]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def run_measured(command, env=None):
    """Runs command; returns (wall seconds, CPU seconds, peak resident KiB) of that child
    alone. CPU time (user + system) stays meaningful on a busy machine, where wall time
    also measures the neighbours."""
    with tempfile.TemporaryFile() as errors:
        start = time.perf_counter()
        child = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=errors,
                                 env=None if env is None else {**os.environ, **env})
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        if child.returncode != 0:
            errors.seek(0)
            sys.exit(f"failed ({child.returncode}): {' '.join(command)}\n"
                     f"{errors.read().decode(errors='replace')}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def make_fixture(path, seconds, size):
    """H.264 picture of testsrc2 with a 48 kHz stereo tone in AAC, as a camera might give."""
    subprocess.run(
        ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
         "-f", "lavfi", "-i", f"testsrc2=size={size}:rate=25:duration={seconds}",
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


# How the ffmpeg tool is run beside Clipwright: (label, options before the input, options
# before the output). "one": one thread for decoding, encoding and filtering, as Clipwright's
# single-threaded codecs ran when this benchmark began. "default": the tool's own threads,
# and for insight the same with one encoder thread (Clipwright's encoders keep one thread, so
# that an output is exactly what its settings give).
# With the tool on one thread, Clipwright's decoders get one thread too (see transcode_bench).
ONE_THREAD = {"CLIPWRIGHT_BENCH_DECODER_THREADS": "1"}

TOOL_SETUPS = {
    "one": [("ffmpeg", ["-threads", "1"], ["-threads", "1", "-filter_threads", "1"])],
    "default": [("ffmpeg", [], []), ("ffmpeg, encoder -threads 1", [], ["-threads", "1"])],
}


def compare(driver, fixture, folder, index, preset, extension, setups, runs):
    """Converts the fixture with the format's preset through Clipwright and each tool setup,
    rotating who goes first; returns the ffmpeg options and per side its wall times, CPU
    times and peak RSS."""
    options = subprocess.run([driver, "--ffmpeg-args", str(index), str(preset)],
                             check=True, capture_output=True, text=True).stdout.split()
    commands = {"clipwright": [driver, str(index), str(preset), fixture,
                               os.path.join(folder, f"clipwright{extension}")]}
    for number, (label, before, after) in enumerate(setups):
        output = os.path.join(folder, f"ffmpeg{number}{extension}")
        commands[label] = ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                           *before, "-i", fixture, *options, *after, output]
    sides = list(commands)
    results = {side: {"wall": [], "cpu": [], "rss": 0} for side in sides}
    for run in range(runs):
        for side in sides[run % len(sides):] + sides[:run % len(sides)]:
            env = ONE_THREAD if setups is TOOL_SETUPS["one"] and side == "clipwright" else None
            wall, used, peak = run_measured(commands[side], env)
            results[side]["wall"].append(wall)
            results[side]["cpu"].append(used)
            results[side]["rss"] = max(results[side]["rss"], peak)
    return options, commands, results


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=int, default=30)
    parser.add_argument("--size", default="640x480", help="fixture picture size, WxH")
    parser.add_argument("--formats", help="comma-separated first words of the formats to run"
                        " (e.g. MP4,AVI); all by default")
    parser.add_argument("--tool-threads", choices=sorted(TOOL_SETUPS), default="one",
                        help="the ffmpeg tool on one thread, or on its own threads")
    parser.add_argument("--keep", help="keep fixture and outputs in this folder")
    args = parser.parse_args()

    driver = os.path.abspath(os.path.join(args.build, "bin", "transcode_bench"))
    if not os.access(driver, os.X_OK):
        sys.exit(f"{driver} is missing: build the transcode_bench target first")
    wanted = args.formats.split(",") if args.formats else None
    folder = args.keep or tempfile.mkdtemp(prefix="clipwright-bench-")
    os.makedirs(folder, exist_ok=True)
    try:
        fixture = os.path.join(folder, "fixture.mp4")
        make_fixture(fixture, args.seconds, args.size)
        print(f"fixture: {describe(fixture)}")
        print(f"{args.runs} runs each, rotating who goes first; medians of wall and CPU time"
              f" (user + system), peak RSS; load average {os.getloadavg()[0]:.1f} at start\n")
        print(f"{'preset / tool':<30}{'wall cw':>9}{'wall ff':>9}{'ratio':>7}{'cpu cw':>9}"
              f"{'cpu ff':>9}{'ratio':>7}{'RSS cw':>10}{'RSS ff':>10}")
        for index, preset, extension, name in formats(driver):
            if wanted and name.split()[0] not in wanted:
                continue
            options, commands, results = compare(driver, fixture, folder, index, preset,
                                                 extension, TOOL_SETUPS[args.tool_threads],
                                                 args.runs)
            ours = results["clipwright"]
            for label, _, _ in TOOL_SETUPS[args.tool_threads]:
                theirs = results[label]
                ours_time, theirs_time = (statistics.median(ours["wall"]),
                                          statistics.median(theirs["wall"]))
                ours_cpu, theirs_cpu = (statistics.median(ours["cpu"]),
                                        statistics.median(theirs["cpu"]))
                print(f"{name + ' / ' + label:<30}{ours_time:>8.2f}s{theirs_time:>8.2f}s"
                      f"{ours_time / theirs_time:>7.2f}{ours_cpu:>8.2f}s{theirs_cpu:>8.2f}s"
                      f"{ours_cpu / theirs_cpu:>7.2f}"
                      f"{ours['rss'] / 1024:>8.1f}MB{theirs['rss'] / 1024:>8.1f}MB")
            print(f"    ffmpeg options: {' '.join(options)}")
            for side, command in commands.items():
                print(f"    {side}: {describe(command[-1])}")
        print(f"load average {os.getloadavg()[0]:.1f} at the end")
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
