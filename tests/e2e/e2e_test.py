#!/usr/bin/python3
"""The whole program as a user meets it: starts the real Quavero binary on the display and JACK
server of the test command, drives it through its window (key presses, menu clicks, the command
line) and checks what it analyses, plays, saves and reads back against the truth of a generated
song (data/, see data/README.md).

The program's own record of its state ("QUAVERO_STATE_FILE", app/StateDump) and the song file it
saves are read back; nothing reaches into the program by another way. Every wait is for a
condition with a generous bound, and the program is killed whenever the test fails.

    e2e_test.py --app build/Quavero --out build/tests/output/e2e
"""

import argparse
import json
import math
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")

# The kit's tolerances and what "mostly right" means here.
BEAT_WINDOW = 0.070
MIN_BEAT_F = 0.90
MIN_CHORD_ROOT = 0.70
MAX_TUNING_ERROR_CENTS = 10.0
SECTION_WINDOW = 3.0

PLAYING, PAUSED = 1, 2


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)
    print("ok:", message, flush=True)


# ---------------------------------------------------------------------------------------------
# The song's truth and the song file.

NOTE = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def pitch_class(name):
    """"Eb" -> 3, "F#" -> 6; None for no chord."""
    if not name or name[0] not in NOTE:
        return None
    pc = NOTE[name[0]]
    for accidental in name[1:]:
        if accidental in "#\u266f":
            pc += 1
        elif accidental in "b\u266d":
            pc -= 1
        else:
            break
    return pc % 12


def chord_root(label):
    """ "E:min/5" -> 4, "C#m7" -> 1, "N" -> None"""
    return pitch_class(label.split(":")[0].split("/")[0])


def parse_key(text):
    """"E minor" or "Em" -> (4, "minor")"""
    text = text.strip()
    if " " in text:
        tonic, mode = text.split()
        return pitch_class(tonic), mode.lower()
    tonic = text.rstrip("m") if text.endswith("m") and not text.endswith("maj") else text
    return pitch_class(tonic), "minor" if text.endswith("m") else "major"


def read_lab(path):
    rows = []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 3:
                rows.append((float(parts[0]), float(parts[1]), parts[2]))
    return rows


def read_truth():
    with open(os.path.join(DATA, "beats.txt")) as f:
        beats = [float(line.split()[0]) for line in f if line.strip()]
    with open(os.path.join(DATA, "key.txt")) as f:
        key = parse_key(f.read())
    with open(os.path.join(DATA, "tuning.txt")) as f:
        tuning = float(f.read())
    return {"beats": beats, "chords": read_lab(os.path.join(DATA, "chords.lab")), "key": key,
            "sections": read_lab(os.path.join(DATA, "sections.lab")), "tuning": tuning}


class SongFile:
    """What a saved song holds, as this test needs it."""

    def __init__(self, path):
        self.path = path
        with open(path, "rb") as f:
            self.bytes = f.read()
        root = ET.fromstring(self.bytes)
        beats = root.find("Beats")
        self.bar_lines = [float(e.get("time")) for e in beats.iter("BarBeat") if e.get("beat", "1") == "1"]
        self.beats_per_bar = 4
        sig = root.find("TimeSigs/Marker")
        if sig is not None and "/" in sig.get("markerText", ""):
            self.beats_per_bar = int(sig.get("markerText").split("/")[0])
        tonal = root.find("Tonal")
        self.key = tonal.get("RealKey", "")
        self.tuning_hz = float(tonal.get("EstimatedTuning", "440"))
        self.chords = [(float(m.get("startTime")), float(m.get("endTime")), m.get("markerText", ""))
                       for m in tonal.iter("Marker")]
        # The section lane as shown.
        self.section_times = [float(m.get("startTime")) for m in root.findall("Sections/SectionTimings/Marker")]
        transport = root.find("Transport")
        self.looping = transport.get("isLooping") == "1"
        self.loop = tuple(float(x) for x in transport.get("loopRegion", "0|0").split("|"))
        self.speed = float(root.find("DspData").get("speed", "1"))
        self.analyzers = dict(root.find("Analyzers").attrib) if root.find("Analyzers") is not None else {}

    def beats(self):
        """The beats between bar lines, evenly spaced, as the program expands them."""
        result = []
        for start, end in zip(self.bar_lines, self.bar_lines[1:]):
            step = (end - start) / self.beats_per_bar
            result.extend(start + i * step for i in range(self.beats_per_bar))
        if self.bar_lines:
            result.append(self.bar_lines[-1])
        return [b for b in result if b >= 0.0]


def beat_f_measure(reference, estimate, window=BEAT_WINDOW, skip=5.0):
    """The kit's F-measure: beats in the first five seconds are ignored, each match used once."""
    reference = [b for b in reference if b >= skip]
    estimate = [b for b in estimate if b >= skip]
    if not reference or not estimate:
        return 0.0
    used, hits = set(), 0
    for r in reference:
        best = None
        for i, e in enumerate(estimate):
            if i not in used and abs(e - r) <= window and (best is None or abs(e - r) < abs(estimate[best] - r)):
                best = i
        if best is not None:
            used.add(best)
            hits += 1
    precision, recall = hits / len(estimate), hits / len(reference)
    return 0.0 if hits == 0 else 2 * precision * recall / (precision + recall)


def chord_root_score(reference, estimate):
    """The share of the chord-bearing time where the estimated root is the true one."""
    total = right = 0.0
    for start, end, label in reference:
        truth = chord_root(label)
        if truth is None:
            continue
        for e_start, e_end, e_label in estimate:
            overlap = min(end, e_end) - max(start, e_start)
            if overlap > 0:
                total += overlap
                if chord_root(e_label) == truth:
                    right += overlap
        total += max(0.0, (end - start) - sum(max(0.0, min(end, b) - max(start, a)) for a, b, _ in estimate))
    return right / total if total > 0 else 0.0


def boundary_precision(reference, estimate, window=SECTION_WINDOW):
    """The share of found section boundaries that lie within the window of a true one."""
    truth = [start for start, _, _ in reference[1:]]
    found = [t for t in estimate if t > 1.0]
    if not found:
        return 0.0
    return sum(1 for t in found if any(abs(t - r) <= window for r in truth)) / len(found)


# ---------------------------------------------------------------------------------------------
# The running program.

class App:
    def __init__(self, binary, home, out_dir, name, argument):
        self.out_dir = out_dir
        self.state_file = os.path.join(home, "state-%s.json" % name)
        self.log = open(os.path.join(out_dir, "%s.log" % name), "w")
        env = dict(os.environ, HOME=home, QUAVERO_STATE_FILE=self.state_file)
        self.process = subprocess.Popen([binary, argument], env=env, stdout=self.log, stderr=subprocess.STDOUT,
                                        cwd=home, start_new_session=True)
        self.window = None
        print("started %s: %s %s (pid %d)" % (name, binary, argument, self.process.pid), flush=True)

    def state(self):
        try:
            with open(self.state_file) as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    def wait_for(self, what, condition, timeout):
        """Waits until condition(state) holds; the timeout only bounds a failure."""
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise Failure("the program ended (code %s) while waiting for: %s" % (self.process.returncode, what))
            state = self.state()
            if state is not None:
                last = state
                if condition(state):
                    return state
            time.sleep(0.05)
        raise Failure("timed out after %d s waiting for: %s (last state: %s)" % (timeout, what, json.dumps(last)))

    def find_window(self, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise Failure("the program ended (code %s) before its window showed" % self.process.returncode)
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid),
                                    "--name", "^Quavero"], capture_output=True, text=True, timeout=30).stdout.split()
            if found:
                self.window = found[0]
                return self.window
            time.sleep(0.2)
        raise Failure("the main window did not show within %d s" % timeout)

    def window_named(self, title):
        """The program's window of the title (a dialog's title is its first sentence), else the active one."""
        title = title.split(". ")[0].split("\n")[0]
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid), "--name",
                                "^" + title.replace("'", ".")], capture_output=True, text=True, timeout=30).stdout.split()
        if found:
            return found[-1]
        return subprocess.run(["xdotool", "getactivewindow"], capture_output=True, text=True,
                              timeout=30).stdout.strip() or None

    def focus(self, window=None):
        window = window or self.window
        subprocess.run(["xdotool", "windowactivate", "--sync", window], capture_output=True, timeout=30)
        subprocess.run(["xdotool", "windowfocus", "--sync", window], capture_output=True, timeout=30)

    def key(self, *keys, window=None):
        self.focus(window)
        subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True, timeout=30)

    def click(self, x, y):
        self.focus()
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"], check=True, timeout=30)

    def command(self, keys, what, condition, timeout=30, attempts=3):
        """Presses the keys until the state shows their effect: a key press that another window's focus
        swallowed is pressed again, never one that arrived."""
        for attempt in range(attempts):
            self.key(*keys)
            try:
                return self.wait_for(what, condition, timeout if attempt == attempts - 1 else 20)
            except Failure:
                if attempt == attempts - 1 or self.process.poll() is not None:
                    raise
        raise Failure(what)

    def menu(self, menu_name, down_presses, what, condition, timeout=30):
        """Opens a menu of the menu bar with a click, moves down to an item and chooses it."""
        for attempt in range(3):
            state = self.wait_for("the menu bar", lambda s: menu_name in s.get("menus", {}), 30)
            x, y = state["menus"][menu_name]
            self.click(x, y)
            try:
                # The menu's window opens asynchronously and the keys go to it: a slow program
                # would otherwise get them in its main window.
                self.wait_for("the %s menu to open" % menu_name, lambda s: s.get("dialog"), 10)
                time.sleep(0.3)
                subprocess.run(["xdotool", "key", *(["Down"] * down_presses), "Return"], check=True, timeout=30)
                return self.wait_for(what, condition, timeout if attempt == 2 else 20)
            except Failure:
                subprocess.run(["xdotool", "key", "Escape"], timeout=30)
                if attempt == 2 or self.process.poll() is not None:
                    raise
        raise Failure(what)

    def screenshot(self, name):
        path = os.path.join(self.out_dir, name + ".png")
        subprocess.run(["import", "-window", "root", path], capture_output=True, timeout=60)
        print("screenshot:", path, flush=True)

    def dismiss_dialog(self, timeout=30):
        """Answers the dialog in front with its default button (Return), as a user does."""
        state = self.wait_for("a dialog", lambda s: s.get("dialog"), timeout)
        for _ in range(3):
            self.key("Return", window=self.window_named(state["dialog"]))
            try:
                return self.wait_for("the dialog to close", lambda s: s.get("dialog") != state["dialog"], 5)
            except Failure:
                if self.process.poll() is not None:
                    raise
        return self.wait_for("the dialog to close", lambda s: s.get("dialog") != state["dialog"], 10)

    def quit(self, timeout=60):
        """Quits as a user does (Ctrl+Q), saving when asked; the program must end by itself with code 0."""
        deadline = time.monotonic() + timeout
        self.key("ctrl+q")
        pressed = time.monotonic()
        while self.process.poll() is None and time.monotonic() < deadline:
            state = self.state() or {}
            if "save the changes" in state.get("dialog", "").lower():
                self.key("Return", window=self.window_named(state["dialog"]))  # "Save"
                time.sleep(1.0)
            elif not state.get("dialog") and time.monotonic() - pressed > 10:
                self.key("ctrl+q")  # the first press went to another window
                pressed = time.monotonic()
            time.sleep(0.1)
        if self.process.poll() is None:
            raise Failure("the program did not quit within %d s of Ctrl+Q" % timeout)
        check(self.process.returncode == 0, "the program quit with code 0 (code %d)" % self.process.returncode)

    def kill(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self.log.close()


def log_text(home):
    folder = os.path.join(home, ".config", "BrevantSound", "Quavero", "logs")
    text = ""
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        with open(os.path.join(folder, name), errors="replace") as f:
            text += f.read()
    return text


def song_file_for(home, audio_name):
    songs = os.path.join(home, "Documents", "Quavero", "Songs")
    for folder, _, files in os.walk(songs):
        if audio_name + ".song" in files:
            return os.path.join(folder, audio_name + ".song")
    return None


def playhead_rate(app, seconds, timeout=60):
    """Samples the playhead until it has been seen playing for the seconds by the program's own clock
    (a loaded machine may stall the program or this script for a while): (clock, playhead, play state)."""
    samples = []
    deadline = time.monotonic() + seconds + timeout
    while time.monotonic() < deadline:
        state = app.state()
        if state is not None and (not samples or state["clock"] != samples[-1][0]):
            samples.append((state["clock"], state["playhead"], state["playState"]))
        playing = [s for s in samples if s[2] == PLAYING]
        if len(playing) >= 2 and playing[-1][0] - playing[0][0] >= seconds:
            break
        if app.process.poll() is not None:
            raise Failure("the program ended (code %s) while it played" % app.process.returncode)
        time.sleep(0.05)
    return samples


# ---------------------------------------------------------------------------------------------
# The steps.

def start_and_dismiss_tip(app):
    app.find_window()
    state = app.wait_for("the song's audio to load", lambda s: s["audioLength"] > 0 or s.get("dialog"), 120)
    if is_tip(state):
        if not os.path.exists(os.path.join(app.out_dir, "00-start-up-tip.png")):
            app.screenshot("00-start-up-tip")
        dismiss_tip(app)
    return app.wait_for("the song's audio to load", lambda s: s["audioLength"] > 0 and not s.get("dialog"), 120)


def is_tip(state):
    return "what's new" in state.get("dialog", "").lower()


def dismiss_tip(app):
    """The start-up tip is a dialog in front: a user closes it with Escape."""
    for _ in range(3):
        app.key("Escape", window=app.window_named("What's New"))
        try:
            app.wait_for("the start-up tip to close", lambda s: not is_tip(s), 5)
            return
        except Failure:
            if app.process.poll() is not None:
                raise
    app.wait_for("the start-up tip to close", lambda s: not is_tip(s), 10)


def step_open_and_analyse(app, truth, home):
    start_and_dismiss_tip(app)
    app.screenshot("01-opened")
    state = app.wait_for("a progress gauge to appear", lambda s: s["gaugeAppearances"] > 0, 120)
    if state["gauges"] > 0:
        app.screenshot("02-analysing")
    state = app.wait_for("the analyses to finish and their gauges to go",
                         lambda s: s["analysisRuns"] > 0 and not s["analysing"] and s["gauges"] == 0, 300)
    check(state["bars"] > 0 and state["key"], "the analyses gave bars and a key")
    app.screenshot("03-analysed")

    # Whatever the start did (it may play at once), the song is saved as it stands.
    # An analysis alone leaves the song unchanged: the saved file itself is what shows the save.
    state = app.command(["ctrl+s"], "the song to be saved",
                        lambda s: not s["changed"] and s["song"] and os.path.isfile(s["song"]))
    song = SongFile(state["song"])

    cents = 1200 * math.log2(song.tuning_hz / 440.0)
    check(abs(cents - truth["tuning"]) <= MAX_TUNING_ERROR_CENTS,
          "tuning %.1f cents, the song's %.1f" % (cents, truth["tuning"]))
    f = beat_f_measure(truth["beats"], song.beats())
    check(f >= MIN_BEAT_F, "beats F-measure %.3f at 70 ms (at least %.2f)" % (f, MIN_BEAT_F))
    root = chord_root_score(truth["chords"], song.chords)
    check(root >= MIN_CHORD_ROOT, "chord roots right %.0f%% of the time (at least %.0f%%)"
          % (100 * root, 100 * MIN_CHORD_ROOT))
    check(parse_key(song.key) == truth["key"], "key %s, the song's %s" % (song.key, truth["key"]))
    precision = boundary_precision(truth["sections"], song.section_times)
    check(len(song.section_times) >= 2 and precision >= 0.6,
          "%d sections, %.0f%% of their boundaries within 3 s of the song's" % (len(song.section_times), 100 * precision))
    return song


def pause(app):
    if app.state()["playState"] == PLAYING:
        app.command(["space"], "playback to pause", lambda s: s["playState"] != PLAYING)


def step_play(app):
    pause(app)
    app.command(["Home"], "the playhead at the start", lambda s: s["playhead"] < 0.5)
    app.command(["space"], "playback to start", lambda s: s["playState"] == PLAYING)
    samples = playhead_rate(app, 2.0)
    app.command(["space"], "playback to pause", lambda s: s["playState"] != PLAYING)
    app.screenshot("04-played")
    playing = [s for s in samples if s[2] == PLAYING]
    check(len(playing) >= 5, "the playhead was seen %d times while playing" % len(playing))
    moved, passed = playing[-1][1] - playing[0][1], playing[-1][0] - playing[0][0]
    check(passed > 1.2 and abs(moved - passed) <= 0.35 + 0.1 * passed,
          "in %.2f s of playing the playhead moved %.2f s of song time" % (passed, moved))


def step_edit_bar_grid(app):
    bars = app.state()["bars"]
    doubled = lambda s: s["undo"].lower() == "double bpm"
    # "Bars" menu: the second item doubles the tempo of the bar grid.
    state = app.menu("Bars", 2, "the bar grid's edit", lambda s: s["bars"] != bars and doubled (s))
    app.screenshot("05-bar-grid-edited")
    edited = state["bars"]
    check(state["changed"], "the edit marks the song changed")
    state = app.command(["ctrl+z"], "the edit to be undone", lambda s: s["bars"] == bars and not doubled (s))
    app.screenshot("06-bar-grid-undone")
    check(True, "undo brought the bar grid back (%d bar lines, %d with the edit)" % (bars, edited))
    # Redone, the edit is what must survive the save and the restart.
    app.command(["ctrl+shift+z"], "the edit to be redone", lambda s: s["bars"] == edited and doubled (s))
    return edited


def step_loop(app):
    app.command(["2"], "the speed 0.75", lambda s: abs(s["speed"] - 0.75) < 1e-3)
    app.command(["Home"], "the playhead at the start", lambda s: s["playhead"] < 0.5)
    app.command(["c", "c"], "the playhead two bars on", lambda s: s["playhead"] > 1.0)
    state = app.command(["x"], "a loop over the bar", lambda s: s["looping"] and s["loop"][1] > s["loop"][0])
    one_bar = state["loop"][1] - state["loop"][0]
    state = app.command(["shift+c"], "the loop over two bars",
                        lambda s: s["looping"] and s["loop"][1] - s["loop"][0] > 1.5 * one_bar)
    start, end = state["loop"]
    check(abs((end - start) - 2 * one_bar) < 0.15 * one_bar, "the loop spans two bars (%.2f-%.2f s)" % (start, end))
    app.command(["space"], "playback to start", lambda s: s["playState"] == PLAYING)
    samples = playhead_rate(app, 1.6 * (end - start) / 0.75 + 1.0)
    app.screenshot("07-looping")
    app.command(["space"], "playback to pause", lambda s: s["playState"] != PLAYING)
    playing = [s for s in samples if s[2] == PLAYING]
    outside = [p for _, p, _ in playing if not (start - 0.15 <= p <= end + 0.15)]
    check(len(playing) > 10 and not outside,
          "the playhead stayed in the loop (%d samples, outside: %s)" % (len(playing), outside[:5]))
    wraps = sum(1 for a, b in zip(playing, playing[1:]) if b[1] < a[1] - 0.5)
    check(wraps >= 1, "playback went round the loop (%d times)" % wraps)
    steady = [(b[1] - a[1]) / (b[0] - a[0]) for a, b in zip(playing, playing[1:]) if b[1] >= a[1] and b[0] > a[0]]
    moved = sum(b[1] - a[1] for a, b in zip(playing, playing[1:]) if b[1] >= a[1])
    passed = sum(b[0] - a[0] for a, b in zip(playing, playing[1:]) if b[1] >= a[1])
    check(steady and abs(moved / passed - 0.75) < 0.12, "the song played at %.2f of its speed" % (moved / passed))
    return (start, end)


def step_save_quit_restart(app, binary, home, out_dir, audio, edited_bars, loop):
    state = app.command(["ctrl+s"], "the song to be saved", lambda s: not s["changed"] and os.path.isfile(s["song"]))
    saved = SongFile(state["song"])
    check(abs(saved.speed - 0.75) < 1e-3 and saved.looping and abs(saved.loop[0] - loop[0]) < 0.01
          and abs(saved.loop[1] - loop[1]) < 0.01, "the song file holds the speed, the loop and its region")
    app.screenshot("08-saved")
    app.quit()

    again = App(binary, home, out_dir, "second-start", audio)
    try:
        state = start_and_dismiss_tip(again)
        state = again.wait_for("the song's bars", lambda s: s["bars"] > 0 and s["playState"] != 0, 60)
        check(state["song"] == saved.path, "the same song file was opened again")
        # The analyses would start as soon as the audio is in; give them the time a run takes to show.
        time.sleep(3.0)
        state = again.state()
        again.screenshot("09-restarted")
        check(state["analysisRuns"] == 0 and state["analysesStarted"] == 0 and state["gaugeAppearances"] == 0,
              "no analysis ran again (runs %d, gauges %d)" % (state["analysisRuns"], state["gaugeAppearances"]))
        check("Analyzing" not in log_text(home).split("Loading Audio:")[-1],
              "the program's log shows no analysis after the second load")
        check(state["bars"] == edited_bars, "the edited bar grid was read back (%d bar lines)" % state["bars"])
        check(abs(state["speed"] - 0.75) < 1e-3, "the speed 0.75 was read back")
        check(state["looping"] and abs(state["loop"][0] - loop[0]) < 0.01 and abs(state["loop"][1] - loop[1]) < 0.01,
              "the loop %.2f-%.2f s was read back" % tuple(state["loop"]))
        check(not state["changed"], "the song reads as unchanged")
        return again, saved
    except BaseException:
        again.kill()
        raise


def step_bad_input(binary, home, out_dir, music, first_song):
    before = first_song.bytes

    # An audio file cut short, as a download that broke off: its header promises ten seconds, a
    # second is there.
    truncated = os.path.join(music, "truncated.wav")
    rate, channels = 44100, 2
    frames = bytes(4 * rate)
    with open(truncated, "wb") as f:
        announced = 10 * rate * channels * 2
        f.write(b"RIFF" + (36 + announced).to_bytes(4, "little") + b"WAVEfmt " + (16).to_bytes(4, "little")
                + (1).to_bytes(2, "little") + channels.to_bytes(2, "little") + rate.to_bytes(4, "little")
                + (rate * channels * 2).to_bytes(4, "little") + (channels * 2).to_bytes(2, "little")
                + (16).to_bytes(2, "little") + b"data" + announced.to_bytes(4, "little") + frames)

    # A song file that ends in the middle of its XML.
    corrupt_folder = os.path.join(home, "Documents", "Quavero", "Songs", "broken.qvsong")
    os.makedirs(corrupt_folder, exist_ok=True)
    corrupt = os.path.join(corrupt_folder, "broken.song")
    text = first_song.bytes.decode("utf-8")
    with open(corrupt, "w") as f:
        f.write(text[: len(text) // 2])
    with open(corrupt, "rb") as f:
        corrupt_bytes = f.read()

    for name, path, shot in (("truncated-audio", truncated, "10-truncated-audio"),
                             ("corrupt-song", corrupt, "11-corrupt-song")):
        app = App(binary, home, out_dir, name, path)
        try:
            app.find_window()
            # The start-up tip may show before or after the message; a user closes it when it covers it.
            state = app.wait_for("a dialog", lambda s: s.get("dialog"), 120)
            if is_tip(state):
                try:
                    state = app.wait_for("a message in front of the tip", lambda s: s.get("dialog") and not is_tip(s), 5)
                except Failure:
                    dismiss_tip(app)
                    state = app.wait_for("a message about the bad file", lambda s: s.get("dialog") and not is_tip(s), 60)
            app.screenshot(shot)
            message = state["dialog"]
            print("message:", message, flush=True)
            check(any(word in message.lower() for word in ("unable", "failed", "corrupt", "invalid", "error")),
                  "a clear message for the %s: %r" % (name, message))
            app.dismiss_dialog()
            if is_tip(app.state()):
                dismiss_tip(app)
            # Still running and answering: a key command still works.
            state = app.command(["p"], "the piano bar to show", lambda s: s["piano"])
            app.screenshot(shot + "-after")
            app.command(["p"], "the piano bar to hide", lambda s: not s["piano"])
            app.quit()
        except BaseException:
            app.screenshot("failure-" + name)
            app.kill()
            raise
        finally:
            app.kill()

    with open(first_song.path, "rb") as f:
        check(f.read() == before, "the first song's file is unchanged")
    with open(corrupt, "rb") as f:
        check(f.read() == corrupt_bytes, "the corrupt song file was not overwritten")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True, help="the Quavero binary")
    parser.add_argument("--out", required=True, help="folder for screenshots and logs")
    parser.add_argument("--keep", action="store_true", help="keep the temporary home folder")
    args = parser.parse_args()
    args.app = os.path.abspath(args.app)  # the program runs in its temporary home

    # Stopped from outside (a test run's time-out, Ctrl+C), the program started here goes too: it runs
    # in a session of its own, so only this script's clean-up ends it.
    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(128 + signum))

    if not os.environ.get("DISPLAY"):
        print("No DISPLAY: run under the test command's services (scripts/services.sh).", file=sys.stderr)
        return 1
    for tool in ("xdotool", "import"):
        if shutil.which(tool) is None:
            print("%s is missing: run scripts/setup.sh" % tool, file=sys.stderr)
            return 1

    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    root = tempfile.mkdtemp(prefix="quavero-e2e-")
    app = None
    started = time.monotonic()
    try:
        home, music = os.path.join(root, "home"), os.path.join(root, "music")
        os.makedirs(home)
        os.makedirs(music)
        audio = os.path.join(music, "groove.ogg")
        shutil.copy(os.path.join(DATA, "groove.ogg"), audio)
        truth = read_truth()

        app = App(args.app, home, args.out, "first-start", audio)
        step_open_and_analyse(app, truth, home)
        step_play(app)
        edited = step_edit_bar_grid(app)
        loop = step_loop(app)
        app, saved = step_save_quit_restart(app, args.app, home, args.out, audio, edited, loop)
        app.quit()
        step_bad_input(args.app, home, args.out, music, saved)
    except Failure as e:
        app.screenshot("failure")
        print("FAILED:", e, flush=True)
        return 1
    finally:
        if app is not None:
            app.kill()
        if not args.keep:
            shutil.rmtree(root, ignore_errors=True)
    print("passed in %.0f s" % (time.monotonic() - started), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
