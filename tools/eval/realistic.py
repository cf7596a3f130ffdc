"""Realistic renders of the kit's songs: the way records sound, with the same exact ground truth.

The plain renders (songgen.py) use one General MIDI sound font for everything, and a model
trained on them learns that sound. Here a song gets a style (pop, rock, metal, punk, ballad,
waltz, 6/8, orchestral, game music, electronic) that shapes its tempo, parts and drumming;
each part is played by a sound font chosen for it among several; drums are recorded kits
(multi-velocity samples) placed at the exact sample of each hit; guitars of the heavier
styles go through distortion and a cabinet; the lead is sung-like (vibrato, glides); and the
mix is dense, reverberant and mastered (EQ, bus compression, limiting).

Every time still comes from the song's one tempo map, as in the plain renders: melodic
notes start within half a synthesiser block of their time, drum hits on their exact sample,
and everything after that (EQ, distortion, compression, limiting) changes levels, not times.
This module leaves songgen.py untouched, so the plain renders and everything cached or
trained from them stay as they are.
"""

import hashlib
import json
import os
import xml.etree.ElementTree as ET

import numpy as np

import songgen
from songgen import EIGHTH, SAMPLE_RATE

SOUND_FONTS = ["/usr/share/sounds/sf2/FluidR3_GM.sf2",
               "/usr/share/sounds/sf3/MuseScore_General.sf3",
               "/usr/share/sounds/sf2/TimGM6mb.sf2"]
DRUMKIT_ROOT = "/usr/share/hydrogen/data/drumkits"
# Not ColomboAcousticDrumkit: its kick, taken by four microphones, builds up over several
# milliseconds after the sound starts, too slowly to be timed to 5 ms.
ACOUSTIC_KITS = ["ForzeeStereo", "BJA_Pacific", "The Black Pearl 1.0", "Millo_MultiLayered3",
                 "Millo_MultiLayered2"]
ELECTRONIC_KITS = ["ElectricEmpireKit", "VariBreaks"]

# style: meters with weights, tempo range of the beat, drum feels, programs per role, chance of
# drums, and whether guitars are distorted.
STYLES = {
    "pop": dict(weight=3, meters=[((4, 4), 1.0)], bpm=(85, 135), distorted=0.2, drums=0.95,
                kits="acoustic"),
    "rock": dict(weight=3, meters=[((4, 4), 1.0)], bpm=(95, 180), distorted=0.9, drums=1.0,
                 kits="acoustic"),
    "metal": dict(weight=3, meters=[((4, 4), 0.85), ((3, 4), 0.15)], bpm=(140, 215),
                  distorted=1.0, drums=1.0, kits="acoustic"),
    "punk": dict(weight=2, meters=[((4, 4), 0.9), ((2, 4), 0.1)], bpm=(160, 215), distorted=1.0,
                 drums=1.0, kits="acoustic"),
    "ballad": dict(weight=2, meters=[((4, 4), 0.6), ((6, 8), 0.2), ((3, 4), 0.2)],
                   bpm=(58, 84), distorted=0.1, drums=0.6, kits="acoustic"),
    "waltz": dict(weight=1, meters=[((3, 4), 1.0)], bpm=(80, 190), distorted=0.0, drums=0.6,
                  kits="acoustic"),
    "sixeight": dict(weight=1, meters=[((6, 8), 1.0)], bpm=(55, 110), distorted=0.3, drums=0.7,
                     kits="acoustic"),
    "orchestral": dict(weight=2, meters=[((4, 4), 0.6), ((3, 4), 0.25), ((6, 8), 0.15)],
                       bpm=(60, 160), distorted=0.0, drums=0.35, kits="acoustic"),
    "game": dict(weight=2, meters=[((4, 4), 0.8), ((3, 4), 0.1), ((6, 8), 0.1)],
                 bpm=(90, 200), distorted=0.4, drums=0.85, kits="any"),
    "electronic": dict(weight=2, meters=[((4, 4), 1.0)], bpm=(100, 175), distorted=0.1,
                       drums=1.0, kits="electronic"),
}
STYLE_PROGRAMS = {
    "orchestral": {"keys": [46, 8, 0], "guitar": [45, 46], "strings": [48, 49, 40, 42, 44],
                   "pad": [52, 60, 61, 68, 70], "bass": [42, 43, 58],
                   "lead": [56, 60, 71, 73, 40, 68]},
    "game": {"keys": [4, 5, 11, 12, 8], "guitar": [30, 29, 80, 81], "strings": [48, 50, 51],
             "pad": [88, 89, 90, 94, 95], "bass": [38, 39, 33, 81],
             "lead": [80, 81, 82, 84, 85, 62, 56]},
    "electronic": {"keys": [4, 5, 81, 90], "guitar": [84, 87, 30], "strings": [50, 51, 89],
                   "pad": [88, 89, 90, 91, 92, 94, 95], "bass": [38, 39, 87, 81],
                   "lead": [80, 81, 83, 84, 85, 86, 54]},
}
SUNG = [52, 53, 54, 85, 65, 66, 71, 68, 73]  # voices and voice-like leads
DISTORTED = [29, 30, 30, 30]
POWER_BASS = [33, 34, 34, 35, 38]
GM_KICK, GM_SNARE, GM_HAT, GM_OPEN_HAT, GM_CRASH, GM_RIDE = 36, 38, 42, 46, 49, 51
TOMS = (50, 48, 45, 43, 41)


def realistic_version():
    """Changes whenever this file or the plain generator changes."""
    digest = hashlib.sha1()
    for path in (__file__, songgen.__file__):
        with open(path, "rb") as f:
            digest.update(f.read())
    return digest.hexdigest()[:10]


# ---- planning -----------------------------------------------------------------------------------

class RealisticPlanner(songgen.Planner):
    """The kit's planner with a style first: the style picks meter, tempo and parts."""

    def plan(self):
        r = self.rng
        names = list(STYLES)
        style_name = self.pick(names, [STYLES[n]["weight"] for n in names])
        style = STYLES[style_name]
        meter = self.pick([m for m, _ in style["meters"]], [w for _, w in style["meters"]])
        low, high = style["bpm"]
        meter_low, meter_high = songgen.TEMPO_RANGE[meter]
        low, high = max(low, meter_low), min(high, meter_high)
        bpm = float(np.exp(r.uniform(np.log(low), np.log(high))))
        tempo_mode = self.pick(["steady", "stepped", "gradual", "rubato"],
                               [0.55, 0.15, 0.1, 0.2] if style_name in ("ballad", "orchestral")
                               else [0.7, 0.15, 0.1, 0.05])
        song = {
            "seed": self.seed, "split": songgen.split_of(self.seed), "style": style_name,
            "meter": f"{meter[0]}/{meter[1]}", "bpm": round(bpm, 3), "tempo_mode": tempo_mode,
            "tonic": int(r.integers(12)), "mode": self.pick(["major", "minor"],
                                                           [0.3, 0.7] if style_name == "metal"
                                                           else [0.6, 0.4]),
            "tuning_cents": round(float(r.uniform(-40, 40)), 2),
            "swing": 0.0, "reverb": 0, "noise_snr_db": None,
        }
        if style_name in ("pop", "rock", "game") and self.chance(0.12):
            song["swing"] = round(float(r.uniform(0.58, 0.66)), 3)
        roles = ["bass"] if self.chance(0.95) else []
        if self.chance(style["drums"]):
            roles.append("drums")
        if self.chance(0.85):
            roles.append("lead")
        harmony = [role for role in ("keys", "guitar", "strings", "pad") if self.chance(0.5)]
        if style_name in ("rock", "metal", "punk") and "guitar" not in harmony:
            harmony.append("guitar")
        if style_name == "orchestral" and "strings" not in harmony:
            harmony.append("strings")
        if not harmony:
            harmony = [self.pick(["keys", "guitar"])]
        song["roles"] = roles + harmony
        table = STYLE_PROGRAMS.get(style_name, songgen.PROGRAMS)
        song["programs"] = {role: int(self.pick(table[role])) for role in song["roles"]
                            if role != "drums"}
        song["distorted"] = "guitar" in song["roles"] and self.chance(style["distorted"])
        if song["distorted"] and style_name not in ("game", "electronic"):
            song["programs"]["guitar"] = int(self.pick(DISTORTED))
            if "bass" in song["programs"]:
                song["programs"]["bass"] = int(self.pick(POWER_BASS))
        if "lead" in song["programs"] and style_name not in ("orchestral", "game") and \
                self.chance(0.6):
            song["programs"]["lead"] = int(self.pick(SUNG))
        song["volumes"] = {role: int(np.clip(songgen.ROLE_VOLUME.get(role, 90)
                                             + r.integers(-25, 26), 40, 127))
                           for role in song["roles"]}
        song["form"] = self.pick(songgen.FORMS)
        song["sections"] = self.section_material(song, meter)
        for material in song["sections"].values():
            material["feel"] = self.feel(style_name, bpm)
        self.fit_length(song, meter, bpm)
        song["render"] = self.render_choices(song, style)
        return song

    def feel(self, style, bpm):
        """How the drums read the beat in a section."""
        if style == "metal":
            choices = ["rock", "double_kick", "half"] + (["blast"] if bpm > 150 else []) + \
                (["double"] if bpm < 170 else [])
        elif style == "punk":
            choices = ["punk", "punk", "rock", "double_kick"]
        elif style == "rock":
            choices = ["rock", "rock", "half"] + (["double"] if bpm < 130 else [])
        elif style == "electronic":
            choices = ["four", "four", "break"]
        elif style in ("ballad", "orchestral", "waltz", "sixeight"):
            choices = ["soft", "soft", "rock"]
        else:
            choices = ["rock", "rock", "half", "four"]
        return str(self.pick(choices))

    def render_choices(self, song, style):
        """Everything about the sound: fonts per part, kit, processing, mastering."""
        r = self.rng
        fonts = [f for f in SOUND_FONTS if os.path.exists(f)]
        choices = {"fonts": {role: str(self.pick(fonts)) for role in song["roles"]}}
        kits = {"acoustic": ACOUSTIC_KITS, "electronic": ELECTRONIC_KITS,
                "any": ACOUSTIC_KITS + ELECTRONIC_KITS}[style["kits"]]
        kits = [k for k in kits if os.path.exists(os.path.join(DRUMKIT_ROOT, k, "drumkit.xml"))]
        choices["kit"] = str(self.pick(kits)) if kits and self.chance(0.8) else None
        choices["drum_db"] = round(float(r.uniform(-12, 2)), 1)   # drums often not on top
        choices["part_db"] = {role: round(float(r.uniform(-5, 5)), 1) for role in song["roles"]}
        choices["pan"] = {role: round(float(r.uniform(-0.7, 0.7)), 2) for role in song["roles"]}
        choices["tilt"] = {role: round(float(r.uniform(-2.5, 2.5)), 2) for role in song["roles"]}
        choices["drive"] = round(float(r.uniform(8, 60)), 1)
        choices["cabinet_hz"] = round(float(r.uniform(3500, 6500)), 0)
        choices["vibrato"] = int(r.integers(25, 80))
        choices["glide"] = int(r.integers(0, 25))
        choices["reverb_rt60"] = round(float(r.uniform(0.4, 3.0)), 2) if self.chance(0.8) \
            else 0.0
        choices["reverb_send"] = round(float(r.uniform(0.08, 0.45)), 2)
        choices["compress_ratio"] = round(float(r.uniform(1.5, 8)), 2)
        choices["compress_quantile"] = round(float(r.uniform(0.3, 0.8)), 2)
        choices["limit_db"] = round(float(r.uniform(1, 9)), 1)
        choices["master_tilt"] = round(float(r.uniform(-1.5, 1.5)), 2)
        choices["noise_snr_db"] = round(float(r.uniform(25, 50)), 1) if self.chance(0.25) \
            else None
        return choices


class RealisticSong(songgen.Song):
    """The kit's song with the style's drumming, riffs and sung lead."""

    def write_chord_part(self, role, pattern, kind, chord, start, end, bar_start):
        if role == "guitar" and self.plan.get("distorted"):
            self.write_riff(kind, chord, start, end, bar_start)
        else:
            super().write_chord_part(role, pattern, kind, chord, start, end, bar_start)

    def write_riff(self, kind, chord, start, end, bar_start):
        """Power chords: palm-muted eighths in verses, held or pushed chords in choruses."""
        root = 40 + (songgen.chord_bass_pc(chord) - 40) % 12
        # A fifth above the bass only where it is a chord tone (not over the fifth of a /5 chord).
        fifth = [root + 7] if (root + 7) % 12 in songgen.chord_pitch_classes(chord) else []
        notes = [root] + fifth + [root + 12]
        fast = self.plan["bpm"] > 150
        if kind in ("chorus", "bridge"):
            step = self.beat_ticks if not fast else 2 * self.beat_ticks
            for t in range(start, end, step):
                for p in notes:
                    self.add("guitar", t, min(t + step, end), p,
                             self.velocity(kind, 95, 1.1 if t == start else 1.0), bar_start)
        else:
            step = EIGHTH
            for i, t in enumerate(range(start, end, step)):
                on_beat = (t - bar_start) % self.beat_ticks == 0
                chug = notes[:2] if on_beat else notes[:1]
                length = step // 2 if not on_beat or i % 4 else step  # palm muting: short
                for p in chug:
                    self.add("guitar", t, t + max(length, 40), p,
                             self.velocity(kind, 90, 1.1 if on_beat else 0.85), bar_start)

    def write_drums(self, pattern, kind, bar_start, beats, bar_index, last_of_section, position):
        material = self.plan["sections"][kind]
        feel = material.get("feel", "rock")
        beat = self.beat_ticks
        sixteenth = EIGHTH // 2
        rng = self.rng

        def hit(t, note, base, accent=1.0):
            self.add("drums", t, t + sixteenth, note, self.velocity(kind, base, accent),
                     bar_start)

        # A crash marks section starts and, in loud sections, every other downbeat.
        if (bar_index == 0 and position > 0) or (kind == "chorus" and bar_index % 2 == 0):
            hit(bar_start, GM_CRASH, 100)
        fill = last_of_section and beats >= 3 and rng.random() < 0.8
        body = beats - 1 if fill else beats
        cymbal = GM_RIDE if kind == "bridge" else GM_HAT
        if self.meter == (6, 8):
            for i in range(body * 3):
                hit(bar_start + i * EIGHTH, cymbal, 70, 1.2 if i % 3 == 0 else 0.8)
            hit(bar_start, GM_KICK, 100)
            if body > 1:
                hit(bar_start + beat, GM_SNARE, 95)
            if feel != "soft" and rng.random() < 0.5:
                hit(bar_start + 2 * EIGHTH, GM_KICK, 75)
        else:
            for b in range(body):
                t = bar_start + b * beat
                self.drum_beat(feel, t, b, beats, hit, cymbal, kind)
        if fill:
            last = bar_start + (beats - 1) * beat
            steps = int(rng.choice([2, 4]))
            for i in range(steps):
                note = GM_SNARE if rng.random() < 0.4 else TOMS[min(i * len(TOMS) // steps,
                                                                    len(TOMS) - 1)]
                hit(last + i * beat // steps, note, 92, 1.1 if i == 0 else 1.0)
            if rng.random() < 0.5:
                hit(last, GM_KICK, 95)

    def drum_beat(self, feel, t, b, beats, hit, cymbal, kind):
        """One beat of the groove; the snare falls where the feel puts the backbeat."""
        sixteenth = EIGHTH // 2
        rng = self.rng
        backbeat = b % 2 == 1 if beats != 3 else b > 0
        if feel == "half":
            backbeat = b == 2 if beats == 4 else (b == 1 and beats == 2)
        if feel == "blast":
            # Kick and snare on every eighth (one or the other), cymbal on every eighth.
            for k in range(2):
                hit(t + k * EIGHTH, GM_SNARE if k else GM_KICK, 95)
                hit(t + k * EIGHTH, GM_RIDE if rng.random() < 0.5 else GM_CRASH, 75,
                    1.1 if k == 0 else 0.9)
            return
        if feel == "double":
            # Double-time feel: the backbeat on every off-beat eighth.
            hit(t, GM_KICK, 100)
            hit(t + EIGHTH, GM_SNARE, 95)
            hit(t, cymbal, 70)
            hit(t + EIGHTH, cymbal, 62)
            return
        if feel == "double_kick":
            for k in range(4):
                hit(t + k * sixteenth, GM_KICK, 92, 1.05 if k == 0 else 0.95)
        elif feel == "four":
            hit(t, GM_KICK, 105)
        elif feel == "punk":
            hit(t, GM_KICK, 100)
            hit(t + EIGHTH, GM_KICK, 85)
        elif feel == "break":
            if b % 2 == 0:
                hit(t, GM_KICK, 100)
            if b == 2 and rng.random() < 0.5:
                hit(t + EIGHTH + sixteenth, GM_KICK, 85)
        else:
            if b == 0 or (b == 2 and feel != "half" and beats == 4) or (beats == 5 and b == 3):
                hit(t, GM_KICK, 100, 1.1 if b == 0 else 1.0)
            if feel != "soft" and rng.random() < 0.25:
                hit(t + EIGHTH + sixteenth * int(rng.integers(0, 2)), GM_KICK, 80)
        if backbeat:
            hit(t, GM_SNARE if feel != "soft" else 37, 98)
        elif feel not in ("soft", "four") and rng.random() < 0.3:
            hit(t + sixteenth * int(rng.choice([1, 3])), GM_SNARE, 34)   # ghost note
        if feel == "four":
            hit(t + EIGHTH, GM_OPEN_HAT, 70)
            hit(t, GM_HAT, 55)
            if backbeat:
                hit(t, 39, 90)   # clap
            return
        if feel == "punk":
            hit(t, GM_RIDE if kind == "chorus" else cymbal, 78)
            hit(t + EIGHTH, GM_RIDE if kind == "chorus" else cymbal, 70)
            return
        hit(t, cymbal, 72, 1.15 if b == 0 else 1.0)
        if feel != "soft" or rng.random() < 0.5:
            hit(t + EIGHTH, cymbal, 58)
        if feel == "rock" and kind == "chorus" and rng.random() < 0.3:
            hit(t + sixteenth, cymbal, 45)
            hit(t + EIGHTH + sixteenth, cymbal, 45)


# ---- the recorded drum kits ---------------------------------------------------------------------

KIT_CLASSES = [  # (class, words in the instrument name, words that exclude it)
    ("kick", ("kick", "bassdrum", "bass drum", "bd"), ()),
    ("snare", ("snare",), ("roll", "rim")),
    ("stick", ("stick", "rim"), ()),
    ("clap", ("clap",), ()),
    ("hat", ("closed", "hat cl", "hh cl", "hat closed"), ()),
    ("open_hat", ("open", "hat op"), ()),
    ("crash", ("crash",), ("bell", "bow", "ride")),
    ("ride", ("ride",), ("bell", "crash")),
    ("tom", ("tom",), ()),
]
GM_CLASS = {35: "kick", 36: "kick", 37: "stick", 38: "snare", 40: "snare", 39: "clap",
            42: "hat", 44: "hat", 46: "open_hat", 49: "crash", 57: "crash", 51: "ride",
            59: "ride", 53: "ride", 41: "tom", 43: "tom", 45: "tom", 47: "tom", 48: "tom",
            50: "tom"}
FALLBACK = {"clap": "snare", "stick": "snare", "open_hat": "hat", "crash": "open_hat",
            "ride": "hat", "tom": "snare"}
CLASS_DB = {"kick": 0.0, "snare": -1.0, "stick": -8.0, "clap": -4.0, "hat": -11.0,
            "open_hat": -10.0, "crash": -8.0, "ride": -12.0, "tom": -3.0}


def _read_sample(path):
    import soundfile
    from scipy.signal import resample_poly
    data, rate = soundfile.read(path, dtype="float64", always_2d=True)
    if data.shape[1] == 1:
        data = np.repeat(data, 2, axis=1)
    data = data[:, :2]
    if rate != SAMPLE_RATE:
        g = np.gcd(int(rate), SAMPLE_RATE)
        data = resample_poly(data, SAMPLE_RATE // g, int(rate) // g, axis=0)
    # The hit is where the attack is: leading silence, or a soft sound before the attack as
    # multi-microphone kicks and blooming cymbals have, would put it late. The sample starts
    # 1 ms before its level reaches a tenth of its peak, faded in so that the cut does not click.
    level = np.abs(data).max(axis=1)
    loud = np.nonzero(level > 0.1 * (level.max() or 1.0))[0]
    start = max(0, int(loud[0]) - SAMPLE_RATE // 1000) if len(loud) else 0
    data = data[start:start + 3 * SAMPLE_RATE].copy()
    fade = min(len(data), SAMPLE_RATE // 1000)
    data[:fade] *= np.linspace(0.0, 1.0, fade)[:, None]
    return data


class DrumKit:
    """A recorded kit: for each class of drum, its velocity layers of samples."""

    def __init__(self, name):
        folder = os.path.join(DRUMKIT_ROOT, name)
        root = ET.parse(os.path.join(folder, "drumkit.xml")).getroot()
        ns = root.tag.split("}")[0] + "}" if root.tag.startswith("{") else ""
        self.layers = {}
        for instrument in root.iter(ns + "instrument"):
            name_node = instrument.find(ns + "name")
            label = (name_node.text or "").lower() if name_node is not None else ""
            kind = None
            for cls, words, excluded in KIT_CLASSES:
                if any(w in label for w in words) and not any(w in label for w in excluded):
                    kind = cls
                    break
            if kind is None or kind in self.layers:
                continue
            layers = []
            for layer in instrument.iter(ns + "layer"):
                file_node = layer.find(ns + "filename")
                path = os.path.join(folder, file_node.text) if file_node is not None else ""
                if not os.path.isfile(path) or "empty" in path.lower():
                    continue
                low = float(layer.findtext(ns + "min", "0"))
                high = float(layer.findtext(ns + "max", "1"))
                layers.append((low, high, path))
            if layers:
                self.layers[kind] = sorted(layers)
        if "kick" not in self.layers or "snare" not in self.layers:
            raise ValueError(f"drum kit {name} has no kick or snare")
        self.cache = {}

    def sample(self, kind, velocity):
        while kind not in self.layers:
            kind = FALLBACK.get(kind, "snare")
        strength = velocity / 127.0
        layers = self.layers[kind]
        chosen = [l for l in layers if l[0] <= strength <= l[1]] or [layers[-1]]
        path = chosen[-1][2]
        if path not in self.cache:
            data = _read_sample(path)
            self.cache[path] = data
        return kind, self.cache[path]

    def render(self, notes, song, frames, rng):
        out = np.zeros((frames, 2))
        # Each class is levelled once by its loudest sample, so the kit's balance is ours.
        peaks = {}
        for start, _, pitch, velocity in notes:
            kind, data = self.sample(GM_CLASS.get(pitch, "snare"), velocity)
            if kind not in peaks:
                _, loudest = self.sample(kind, 127)
                peaks[kind] = np.sqrt(np.mean(loudest[:SAMPLE_RATE // 10] ** 2)) or 1.0
            at = song.sample(start)
            if at >= frames:
                continue
            gain = 10 ** (CLASS_DB[kind] / 20) * 0.1 / peaks[kind] * \
                (velocity / 127.0) ** 1.6
            piece = data[:frames - at]
            out[at:at + len(piece)] += gain * piece
        return out


# ---- the sound-font parts -----------------------------------------------------------------------

class MultiFontSynth(songgen.Synth):
    """fluidsynth with several sound fonts loaded; every MIDI channel has its own output."""

    def __init__(self):
        super().__init__()
        ct, lib = self.ct, self.lib
        lib.fluid_synth_program_select.argtypes = [ct.c_void_p] + [ct.c_int] * 4
        lib.fluid_synth_nwrite_float.argtypes = [ct.c_void_p, ct.c_int, ct.c_void_p,
                                                 ct.c_void_p, ct.c_void_p, ct.c_void_p]
        lib.fluid_synth_set_portamento_mode.argtypes = [ct.c_void_p, ct.c_int, ct.c_int]

    def render_channels(self, song, roles, frames, fonts, extra_cc):
        """Renders the roles at once; returns {role: stereo samples}, dry."""
        lib = self.lib
        settings = lib.new_fluid_settings()
        lib.fluid_settings_setnum(settings, b"synth.sample-rate", float(SAMPLE_RATE))
        lib.fluid_settings_setint(settings, b"synth.reverb.active", 0)
        lib.fluid_settings_setint(settings, b"synth.chorus.active", 0)
        lib.fluid_settings_setint(settings, b"synth.polyphony", 512)
        lib.fluid_settings_setnum(settings, b"synth.gain", 0.4)
        lib.fluid_settings_setint(settings, b"synth.audio-channels", 16)
        lib.fluid_settings_setint(settings, b"synth.audio-groups", 16)
        synth = lib.new_fluid_synth(settings)
        try:
            ids = {}
            for path in sorted(set(fonts[r] for r in roles)):
                ids[path] = lib.fluid_synth_sfload(synth, path.encode(), 0)
                if ids[path] < 0:
                    raise RuntimeError("cannot load the sound font " + path)
            events = self.events(song, roles)
            selects = []
            for role in roles:
                channel = songgen.CHANNELS[role]
                if role == "drums":
                    selects.append((channel, ids[fonts[role]], 128, 0))
                else:
                    selects.append((channel, ids[fonts[role]], 0, song.plan["programs"][role]))
            # Program changes of the plain event list would pick the first font: select after.
            events = [e for e in events if e[1] != "program_change"]
            start = [(0, "program_select", s) for s in selects]
            for channel, cc in extra_cc:
                start.append((0, "cc", cc))
                if cc[1] == 65:
                    lib.fluid_synth_set_portamento_mode(synth, channel, 0)
            events = start + events
            result = {role: np.zeros((frames + songgen.BLOCK, 2), dtype=np.float32)
                      for role in roles}
            channels = {songgen.CHANNELS[role]: result[role] for role in roles}
            position = 0
            for sample, kind, args in events:
                target = min(sample, frames) // songgen.BLOCK * songgen.BLOCK
                if target > position:
                    self.nwrite(synth, channels, position, target - position)
                    position = target
                getattr(lib, "fluid_synth_" + kind)(synth, *args)
            end = (frames + songgen.BLOCK - 1) // songgen.BLOCK * songgen.BLOCK
            if end > position:
                self.nwrite(synth, channels, position, end - position)
            result = {role: result[role][:frames].astype(np.float64) for role in roles}
            return result
        finally:
            lib.delete_fluid_synth(synth)
            lib.delete_fluid_settings(settings)

    CHUNK = 4096

    def nwrite(self, synth, channels, position, count):
        """Renders count frames in chunks, since all 16 channel pairs are always written."""
        ct = self.ct
        if not hasattr(self, "scratch"):
            self.scratch = np.zeros((32, self.CHUNK), dtype=np.float32)
            self.left = (ct.c_void_p * 16)(*[self.scratch[i].ctypes.data for i in range(16)])
            self.right = (ct.c_void_p * 16)(*[self.scratch[16 + i].ctypes.data
                                              for i in range(16)])
        done = 0
        while done < count:
            n = min(self.CHUNK, count - done)
            self.scratch[:, :n] = 0.0
            if self.lib.fluid_synth_nwrite_float(synth, n, self.left, self.right, None,
                                                 None) != 0:
                raise RuntimeError("fluidsynth failed to render")
            at = position + done
            for channel, out in channels.items():
                out[at:at + n, 0] += self.scratch[channel, :n]
                out[at:at + n, 1] += self.scratch[16 + channel, :n]
            done += n


# ---- processing --------------------------------------------------------------------------------

def tilt_eq(x, db_per_octave, low_cut=30.0):
    """Linear-phase spectral tilt around 1 kHz with a gentle low cut: moves no onset."""
    from scipy.fft import irfft, next_fast_len, rfft
    size = next_fast_len(len(x) + SAMPLE_RATE // 10, real=True)
    spectrum = rfft(x, size, axis=0)
    freqs = np.maximum(np.fft.rfftfreq(size, 1.0 / SAMPLE_RATE), 1.0)
    gain_db = np.clip(db_per_octave * np.log2(freqs / 1000.0), -18, 12)
    gain = 10 ** (gain_db / 20) / np.sqrt(1 + (low_cut / freqs) ** 4)
    return irfft(spectrum * gain[:, None], size, axis=0)[:len(x)]


def amp(x, drive, cabinet_hz):
    """Distortion and a speaker cabinet: asymmetric soft clipping, then a band of 80 Hz to
    cabinet_hz with a mid bump, as a miked guitar amplifier sounds."""
    from scipy.signal import butter, sosfilt
    peak = np.max(np.abs(x)) or 1.0
    y = np.tanh(drive * x / peak + 0.2) - np.tanh(0.2)
    y = sosfilt(butter(2, 80, "highpass", fs=SAMPLE_RATE, output="sos"), y, axis=0)
    y = sosfilt(butter(4, cabinet_hz, "lowpass", fs=SAMPLE_RATE, output="sos"), y, axis=0)
    mid = sosfilt(butter(2, [700, 2200], "bandpass", fs=SAMPLE_RATE, output="sos"), y, axis=0)
    y = y + 0.7 * mid
    return y / (np.max(np.abs(y)) or 1.0) * peak


def pan(x, position):
    angle = (position + 1) * np.pi / 4
    mono = x.mean(axis=1)
    return np.stack([mono * np.cos(angle), mono * np.sin(angle)], axis=1) * np.sqrt(2) * 0.5 + \
        0.5 * x


def room(rt60, rng):
    """A room's impulse response: exponentially decaying noise after a short pre-delay, so the
    dry sound comes first."""
    length = int(rt60 * SAMPLE_RATE)
    t = np.arange(length) / SAMPLE_RATE
    ir = rng.normal(0, 1, (length, 2)) * np.exp(-6.9 * t / rt60)[:, None]
    ir[:int(0.012 * SAMPLE_RATE)] = 0.0
    return ir / np.sqrt(np.sum(ir ** 2, axis=0))


def convolve(x, ir):
    from scipy.fft import irfft, next_fast_len, rfft
    size = next_fast_len(len(x) + len(ir), real=True)
    return irfft(rfft(x, size, axis=0) * rfft(ir, size, axis=0), size, axis=0)[:len(x)]


def master_gain(mix, ratio, quantile, limit_db):
    """The master bus as one gain curve: a compressor (10 ms attack, 150 ms release on the
    level) and a limiter that looks ahead 5 ms, so a peak is caught without delaying the audio."""
    from scipy.ndimage import maximum_filter1d, uniform_filter1d
    level = np.abs(mix).max(axis=1)
    rms = np.sqrt(uniform_filter1d(level ** 2, int(0.03 * SAMPLE_RATE)) + 1e-12)
    threshold = np.quantile(rms, quantile)
    gain = np.where(rms > threshold, (rms / threshold) ** (1 / ratio - 1), 1.0)
    # Slow release: the lowest gain of 150 ms around holds, then smoothing.
    gain = -maximum_filter1d(-gain, int(0.15 * SAMPLE_RATE))
    gain = uniform_filter1d(gain, int(0.01 * SAMPLE_RATE))
    squashed = level * gain
    ceiling = np.quantile(squashed, 0.999) * 10 ** (-limit_db / 20)
    window = int(0.005 * SAMPLE_RATE)
    ahead = maximum_filter1d(squashed, 2 * window + 1)
    limit = np.minimum(1.0, ceiling / np.maximum(ahead, 1e-9))
    limit = uniform_filter1d(limit, window)
    return gain * np.minimum(limit, 1.0)


# ---- the whole render ----------------------------------------------------------------------------

def render_parts(song, frames):
    """Every role rendered and processed alone, panned and levelled, plus the reverb returns."""
    plan = song.plan
    choices = plan["render"]
    rng = np.random.default_rng(plan["seed"] + 271828)
    roles = [r for r in songgen.CHANNELS if r in plan["roles"]]
    synth_roles = [r for r in roles if r != "drums" or not choices["kit"]]
    extra_cc = []
    if "lead" in roles:
        lead = songgen.CHANNELS["lead"]
        extra_cc += [(lead, (lead, 1, choices["vibrato"]))]      # vibrato by the mod wheel
        if choices["glide"]:
            extra_cc += [(lead, (lead, 5, choices["glide"])), (lead, (lead, 65, 127))]
    parts = MultiFontSynth().render_channels(song, synth_roles, frames, choices["fonts"],
                                             extra_cc) if synth_roles else {}
    if "drums" in roles and choices["kit"]:
        kit = DrumKit(choices["kit"])
        parts["drums"] = kit.render(song.notes["drums"], song, frames, rng)
    out = {}
    for role in roles:
        x = parts[role]
        if role == "guitar" and plan.get("distorted"):
            x = amp(x, choices["drive"], choices["cabinet_hz"])
        elif role == "bass" and plan.get("distorted"):
            x = amp(x, choices["drive"] / 6, 3000.0) * 0.7 + 0.3 * x
        x = tilt_eq(x, choices["tilt"][role])
        x = pan(x, choices["pan"][role] if role not in ("bass", "drums", "lead") else
                choices["pan"][role] * 0.2)
        # Parts sit at a common loudness, then at the song's balance.
        rms = np.sqrt(np.mean(x ** 2)) or 1.0
        db = choices["part_db"][role] + (choices["drum_db"] if role == "drums" else 0.0)
        if role == "guitar" and plan.get("distorted"):
            db += 3.0
        out[role] = x / rms * 0.05 * 10 ** (db / 20)
    if choices["reverb_rt60"] > 0:
        # One room for all; each part's return stays with its part, so the stems add up.
        ir = room(choices["reverb_rt60"], rng)
        for role in roles:
            if role != "bass":
                out[role] = out[role] + convolve(out[role], ir) * choices["reverb_send"]
    return out


def render(song, frames):
    """The mastered mix and its four stems (bass, drums, vocal, other), which add up to it."""
    plan = song.plan
    parts = render_parts(song, frames)
    choices = plan["render"]
    stem_parts = {stem: sum((parts[r] for r in roles if r in parts), np.zeros((frames, 2)))
                  for stem, roles in songgen.STEMS.items()}
    mix = sum(stem_parts.values())
    rng = np.random.default_rng(plan["seed"] + 104729)
    if choices["noise_snr_db"] is not None:
        level = np.sqrt(np.mean(mix ** 2)) / 10 ** (choices["noise_snr_db"] / 20)
        hiss = songgen.noise(rng, frames, level)
        mix = mix + hiss
        stem_parts["other"] = stem_parts["other"] + hiss
    # Mastering: EQ, then one gain curve for the bus, applied alike to the stems.
    mix = tilt_eq(mix, choices["master_tilt"])
    gain = master_gain(mix, choices["compress_ratio"], choices["compress_quantile"],
                       choices["limit_db"])[:, None]
    peak = np.max(np.abs(mix * gain)) or 1.0
    gain = gain * 10 ** (rng.uniform(-1.5, -0.1) / 20) / peak
    stem_parts = {k: tilt_eq(v, choices["master_tilt"]) * gain for k, v in stem_parts.items()}
    return mix * gain, stem_parts


def write_song(seed, folder, stems=False, min_seconds=60.0, max_seconds=180.0):
    """Plans, renders and writes one realistic song and its ground truth into folder."""
    song = RealisticSong(RealisticPlanner(seed, min_seconds, max_seconds).plan())
    return write_rendered(folder, song, render, stems)


def write_rendered(folder, song, render_song, stems):
    """Writes the song's MIDI, the mix (and stems) that render_song makes of it, and its ground truth."""
    truth = song.truth()
    os.makedirs(folder, exist_ok=True)
    frames = int(np.ceil(truth["duration"] * SAMPLE_RATE))
    song.midi().save(os.path.join(folder, "song.mid"))
    mix, stem_parts = render_song(song, frames)
    songgen.write_wav(os.path.join(folder, "mix.wav"), mix)
    if stems:
        os.makedirs(os.path.join(folder, "stems"), exist_ok=True)
        for stem, samples in stem_parts.items():
            songgen.write_wav(os.path.join(folder, "stems", stem + ".wav"), samples)
    write_truth(folder, song, truth, stems)
    return folder


def write_truth(folder, song, truth, stems):
    # The same files as the plain renders, from the same tempo map.
    w = songgen.write_text
    w(os.path.join(folder, "beats.txt"),
      [f"{t:.6f}\t{bar}\t{beat}" for t, bar, beat in truth["beats"]])
    w(os.path.join(folder, "downbeats.txt"),
      [f"{t:.6f}" for t, _, beat in truth["beats"] if beat == 1])
    w(os.path.join(folder, "tempo.txt"), [f"{t:.6f}\t{bpm:.4f}" for t, bpm in truth["tempo"]])
    w(os.path.join(folder, "meters.txt"),
      [f"{i}\t{m}" for i, m in enumerate(truth["bar_meters"], start=1)])
    w(os.path.join(folder, "chords.lab"),
      [f"{a:.6f}\t{b:.6f}\t{label}" for a, b, label in truth["chords"]])
    w(os.path.join(folder, "sections.lab"),
      [f"{a:.6f}\t{b:.6f}\t{label}" for a, b, label in truth["sections"]])
    w(os.path.join(folder, "key.txt"), [truth["key"]])
    w(os.path.join(folder, "tuning.txt"), [f"{truth['tuning_cents']:.2f}"])
    plan = song.plan
    info = {k: v for k, v in plan.items() if k != "sections"}
    info.update({"duration": truth["duration"], "key": truth["key"], "stems": stems,
                 "bars": len(song.bars), "section_material": plan["sections"],
                 "realistic": True})
    w(os.path.join(folder, "song.json"), [json.dumps(info, indent=1)])


def cache_root():
    return os.path.join(songgen.cache_base(), "realistic-" + realistic_version())


def cached_song(seed, stems=False, min_seconds=60.0, max_seconds=180.0):
    """The folder of a realistic song, rendered on first use."""
    return songgen.render_cached(cache_root(), write_song, seed, stems, min_seconds, max_seconds)
