#!/usr/bin/env python3
"""Presses the play keys of a running Wavelore window and finds, in a recording of the sound
server's output, when each track was heard. Started by bench/playback_latency.sh, which
prepares the sound server, the virtual screen and the window; run it through that script.

  playback_latency.py SOURCE ROUNDS LABEL

SOURCE is the monitor of the sink the window plays to. Each round, with the first track
selected and nothing playing: Space (start: from the key press to the first sound), then
Down and Space while it plays (switch: from the press to the next track's first sound, and
the silence between the two tracks), then Escape. The tracks are steady tones, so every
millisecond of silence while one plays is a drop-out, counted as well.
"""
import array
import ctypes
import os
import statistics
import subprocess
import sys
import threading
import time

RATE = 48000
BLOCK = RATE // 1000  # 1 ms: a tone of 440 Hz or more reaches its peak in every block
THRESHOLD = 0.02 * 32768  # the tones are at half of full scale; -34 dBFS is sound
PLAYED_S = 1.5  # how long each track plays before the next key
REST_S = 0.8  # silence between rounds


class Recorder:
    """parec of SOURCE, every chunk's arrival time noted with the number of frames before it."""

    def __init__(self, source):
        self.proc = subprocess.Popen(
            ["parec", "--raw", "--format=s16le", f"--rate={RATE}", "--channels=1", f"--device={source}",
             "--latency-msec=5"],
            stdout=subprocess.PIPE)
        self.data = bytearray()
        self.arrivals = []  # (monotonic seconds, frames received before)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        fd = self.proc.stdout.fileno()
        while True:
            chunk = os.read(fd, 1920)
            now = time.monotonic()
            if not chunk:
                return
            self.arrivals.append((now, len(self.data) // 2))
            self.data += chunk

    def wait_started(self, timeout=60.0):
        until = time.monotonic() + timeout
        while not self.arrivals:
            if time.monotonic() > until or self.proc.poll() is not None:
                raise SystemExit("parec records nothing")
            time.sleep(0.01)

    def stop(self):
        self.proc.terminate()
        self.proc.wait()
        self.thread.join()

    def clock(self):
        """The time frame 0 was played. The sink plays at a steady rate and sends each block to
        its monitor when the block starts to play, so a chunk's first frame was played no later
        than the chunk arrived: the earliest arrival against its frame count fixes the clock
        (late by the least delay of the recording, a millisecond or two)."""
        return min(t - n / RATE for t, n in self.arrivals)


class Keyboard:
    """Key presses through the X server's XTEST extension, as xdotool sends them, but from
    this process: starting an xdotool for each key would add its own start (tens of
    milliseconds on a busy machine) to every figure."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise SystemExit("cannot open the X display")

    def press(self, name):
        """Presses and releases a key in the focused window; returns the time of the press."""
        code = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        now = time.monotonic()
        self.x11.XSync(self.display, 0)
        time.sleep(0.03)
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x11.XSync(self.display, 0)
        return now


def loud_blocks(samples):
    """One flag per millisecond: whether it holds sound."""
    flags = bytearray(len(samples) // BLOCK)
    for b in range(len(flags)):
        block = samples[b * BLOCK:(b + 1) * BLOCK]
        flags[b] = max(block) > THRESHOLD or -min(block) > THRESHOLD
    return flags


def find(flags, start, value, limit):
    for b in range(max(0, start), min(len(flags), start + limit)):
        if flags[b] == value:
            return b
    return None


def summary(values):
    if not values:
        return "none"
    each = " ".join(f"{v:.0f}" for v in values)
    return f"median {statistics.median(values):6.1f} ms, worst {max(values):6.1f} ms (each in turn: {each})"


def main():
    source, rounds, label = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    keyboard = Keyboard()
    key = keyboard.press
    recorder = Recorder(source)
    # The recording settles for a second once its first block is in: on a busy machine parec
    # may take longer than that to start, and a key pressed before it records would count the
    # time until it did (0.3-0.8 s with every core busy) as the track's start.
    recorder.wait_started()
    time.sleep(1.0)
    presses = []
    for _ in range(rounds):
        key("Home")
        time.sleep(0.3)
        start = key("space")
        time.sleep(PLAYED_S)
        key("Down")
        time.sleep(0.2)
        switch = key("space")
        time.sleep(PLAYED_S)
        key("Escape")
        time.sleep(REST_S)
        presses.append((start, switch))
    time.sleep(0.3)
    recorder.stop()

    samples = array.array("h")
    samples.frombytes(bytes(recorder.data[:len(recorder.data) // 2 * 2]))
    zero = recorder.clock()
    flags = loud_blocks(samples)
    ms = lambda t: int(round((t - zero) * 1000))  # block of a time
    limit = 3000

    starts, switch_sound, gaps, dropouts, failed, where = [], [], [], 0, 0, []
    for start, switch in presses:
        first = find(flags, ms(start), 1, limit)
        if first is None or ms(start) < 200 or find(flags, ms(start) - 200, 1, 200) is not None:
            failed += 1  # no sound, sound before the press, or the press before the recording
            continue
        starts.append(first - (start - zero) * 1000)
        cut = find(flags, ms(switch), 0, limit)
        next_first = find(flags, cut, 1, limit) if cut is not None else None
        if next_first is None:
            failed += 1
            continue
        switch_sound.append(next_first - (switch - zero) * 1000)
        gaps.append(float(next_first - cut))
        # Drop-outs: silent milliseconds while a track plays (its first second after it began).
        for begin in (first, next_first):
            silent = [b - begin for b in range(begin, min(begin + 1000, len(flags))) if not flags[b]]
            dropouts += len(silent)
            if silent:
                where.append(f"{len(silent)} ms from {silent[0]} ms")

    elapsed = recorder.arrivals[-1][0] - recorder.arrivals[0][0]
    received = (recorder.arrivals[-1][1] - recorder.arrivals[0][1]) / RATE
    print(f"{label}: {rounds} rounds, recording {received:.1f} s of audio in {elapsed:.1f} s, "
          f"load average {open('/proc/loadavg').read().split()[0]}")
    print(f"  key to sound (start):         {summary(starts)}")
    print(f"  key to next track's sound:    {summary(switch_sound)}")
    print(f"  silence between the tracks:   {summary(gaps)}")
    print(f"  drop-outs in the first second of each track: {dropouts} ms"
          + (f" ({', '.join(where)} after its start)" if where else "") + f"; rounds without a result: {failed}")
    return 0 if not failed else 1


if __name__ == "__main__":
    sys.exit(main())
