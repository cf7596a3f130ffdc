#!/usr/bin/python3
"""Writes the built-in archives that the first run copies into the user's folders.

  resources/settings/marker_label_sets.zip  23 label-colour scheme files (".mset")
  resources/settings/themes.zip             14 colour themes (".theme")

The archives are byte-for-byte reproducible (fixed dates, sorted entries): run this
script from the repository root after changing a palette and commit the results.
"""
import colorsys
import io
import pathlib
import sys
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
OUT = ROOT / "resources" / "settings"
STAMP = (2024, 1, 1, 0, 0, 0)

SECTION_LABELS = [
    "<default>", "Intro*", "Pre-Verse*", "Verse*", "Pre-Chorus*", "Chorus*", "Post-Chorus*", "Riff*",
    "Bridge*", "Interlude*", "Break*", "Solo*", "Guitar Solo*", "Outro", "Fade out", "TODO*",
    "A*", "B*", "C*", "D*", "E*", "F*", "G*", "H*", "I*", "J*", "K*", "L*", "M*",
]
BUILT_IN_SECTIONS = [
    "FFE4E4E4", "FFFFD66B", "FFA9E8A0", "FF64C864", "FFA9CFF5", "FF5A9FE8", "FFA9CFF5", "FFC5B8FF",
    "FFFFC857", "FFFFD27A", "FFFFA45C", "FFC77DFF", "FFFF8BEA", "FFE8E8E8", "FFC9C9C9", "FFFF3B30",
    "FFFFD66B", "FF7EDC72", "FF72B7F2", "FFFF9BF2", "FFE4F275", "FFFFBE78", "FFFFB6A8", "FF9FD8FF",
    "FFC9E4FF", "FFE8F5FF", "FFC9C9C9", "FFF0ECEC", "FFE4E4E4",
]
BRIGHT_STAGE = [
    "FFE6E6E6", "FFFFD23F", "FF9AF08B", "FF38D66B", "FF85CAFF", "FF2492FF", "FF85CAFF", "FFB39BFF",
    "FFFFBD2E", "FFFFCF63", "FFFF8F2E", "FFB84DFF", "FFFF63E6", "FFEAEAEA", "FFC4C4C4", "FFFF2D2D",
    "FFFFD23F", "FF5FE878", "FF4BAEFF", "FFFF79EF", "FFE5F65F", "FFFFB762", "FFFFA39B", "FF8FD5FF",
    "FFC3E7FF", "FFE5F6FF", "FFC4C4C4", "FFF2EEEE", "FFE6E6E6",
]
# Each remaining section palette is the built-in one moved in hue, saturation and lightness.
SECTION_VARIANTS = {
    "AccessibleOkabeIto": (0.00, 0.80, 0.95),
    "AcousticEarth": (-0.04, 0.55, 0.85),
    "DesertDusk": (-0.06, 0.70, 0.90),
    "HighContrastFriendly": (0.00, 1.30, 0.80),
    "JewelTones": (0.02, 1.20, 0.70),
    "MonoAccent": (0.00, 0.10, 1.00),
    "MutedPro": (0.00, 0.45, 0.90),
    "NeonNight": (0.05, 1.50, 1.00),
    "OceanGlass": (0.45, 0.75, 0.95),
    "SoftContrast": (0.00, 0.60, 1.05),
    "StudioPastels": (0.00, 0.50, 1.10),
}
CHORDS = {
    "CoolChords": "FFD8ECFF", "DarkChords": "FF4A4A4A", "LightChords": "FFF7F7F7",
    "SageChords": "FFE1E8C9", "WarmChords": "FFFFE2A8",
}
STEM_LABELS = ["vocals*", "drums*", "guitar*", "bass*", "piano*", "the rest"]
STEMS = {
    "AltHueStems": "FF7B61FF FFFF6B35 FF2F9C95 FFB64FC8 FFFFC857 FF8FAE72",
    "IceFireStems": "FF48CAE4 FFFF4D6D FFFFC300 FF5E60CE FF80ED99 FFFF9F1C",
    "NeonStems": "FFFFFF33 FFFF2BA6 FF39FF14 FF2B6CFF FF00F5FF FFFF8C1A",
    "PrismSwapStems": "FF00A6D6 FFD1495B FFFFB000 FF7D5FFF FF2EAD4F FFFF7A1A",
    "RoseCircuitStems": "FFE85D9E FF40C9A2 FF4D79D8 FFFFA45C FF9B5DE5 FFD9E650",
    "StudioStems": "FFFFD84D FFE85D9E FF6DD15F FF4D79D8 FF45D6C8 FFFF9A4D",
}

THEME_COLOURS = [
    "Surface 0", "Surface 1", "Surface 2", "On Surface", "ControlBar Surface", "On ControlBar",
    "ControlBar Text", "Control Primary", "On Primary", "Control Surface", "On Control", "Group Title",
    "Outline", "Audio Waveform BG", "Audio Waveform", "Bar Line Color", "Playhead",
    "Drag Reference Line", "Menu Surface", "On Menu", "Display Screen", "On Display Screen",
    "Tooltip Surface", "On Tooltip", "Time Bar BG", "On Time Bar",
]
ORANGE_GLOW = {
    "Surface 0": "FF0C0C0C", "Surface 1": "FF121212", "Surface 2": "FF131313", "On Surface": "FFD1D1D1",
    "ControlBar Surface": "FF000000", "On ControlBar": "FFF28500", "ControlBar Text": "DEE7E7FF",
    "Control Primary": "FFFF981B", "On Primary": "FF000000", "Control Surface": "FF181818",
    "On Control": "FFEAE2DE", "Group Title": "E7FF8838", "Outline": "FF7F88FF",
    "Audio Waveform BG": "FF181818", "Audio Waveform": "FFFF8C00", "Bar Line Color": "CCB0E0E6",
    "Playhead": "D9C6F700", "Drag Reference Line": "FF5C9DF4", "Menu Surface": "FF262626",
    "On Menu": "FFF69E33", "Display Screen": "FF000000", "On Display Screen": "FF74ACFF",
    "Tooltip Surface": "9E141414", "On Tooltip": "FFF4F4F4", "Time Bar BG": "FF263238",
    "On Time Bar": "FFD3D3D3",
}
# name: (hue shift of the accents, lightness of the surfaces 0..1, all 26 colours?, has scheme name?)
THEMES = {
    "Ivory": (0.08, 0.92, True, True), "Slate": (0.50, 0.22, False, True),
    "Rose": (0.90, 0.12, False, True), "Midnight": (0.58, 0.05, False, True),
    "Jade": (0.35, 0.10, False, True), "Navy": (0.60, 0.15, True, True),
    "Lights": (0.15, 0.85, False, True), "Orange Glow": (0.0, 0.05, True, True),
    "Prism": (0.75, 0.08, True, True), "Lilac": (0.78, 0.80, False, False),
    "Plum": (0.82, 0.10, False, True), "Crimson": (0.97, 0.08, False, True),
    "Quavero": (0.12, 0.10, False, True), "Tangerine": (0.02, 0.90, True, True),
}
ACCENTS = {"On ControlBar", "Control Primary", "Group Title", "Audio Waveform", "On Menu", "On Display Screen"}
SURFACES = {"Surface 0", "Surface 1", "Surface 2", "ControlBar Surface", "Control Surface",
            "Audio Waveform BG", "Menu Surface", "Display Screen"}
TEXTS = {"On Surface", "On Control", "On Tooltip", "On Time Bar", "ControlBar Text"}


def split(argb):
    v = int(argb, 16)
    return v >> 24, ((v >> 16) & 255) / 255, ((v >> 8) & 255) / 255, (v & 255) / 255


def join(a, r, g, b):
    c = [max(0, min(255, round(x * 255))) for x in (r, g, b)]
    return "%02X%02X%02X%02X" % (a, c[0], c[1], c[2])


def vary(argb, hue_shift, sat, light):
    a, r, g, b = split(argb)
    h, l, s = colorsys.rgb_to_hls(r, g, b)
    return join(a, *colorsys.hls_to_rgb((h + hue_shift) % 1.0, min(1.0, l * light), min(1.0, s * sat)))


def mset(root, labels):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "", "<%s>" % root]
    lines += ['  <Label name="%s" color="%s"/>' % (name.replace("<", "&lt;").replace(">", "&gt;"), colour)
              for name, colour in labels]
    lines.append("</%s>" % root)
    return "\r\n".join(lines) + "\r\n"


def theme(name, hue, surface, complete, has_scheme):
    attrs = ' UiFontName="&lt;Monospaced&gt;; 19.1 "' + (' MarkerColorSchemeName="1"' if has_scheme else "")
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "", "<ColorTheme%s>" % attrs]
    light = surface > 0.5
    for colour in THEME_COLOURS:
        if not complete and colour in ("Bar Line Color", "Drag Reference Line"):
            continue
        value = ORANGE_GLOW[colour]
        if name != "Orange Glow":
            a, r, g, b = split(value)
            if colour in SURFACES or colour == "Time Bar BG":
                step = THEME_COLOURS.index(colour) % 3 * 0.02
                value = join(a, *colorsys.hls_to_rgb(hue, surface - step if light else surface + step, 0.15))
            elif colour in TEXTS:
                value = join(a, *colorsys.hls_to_rgb(hue, 0.15 if light else 0.85, 0.1))
            elif colour in ACCENTS:
                value = vary(value, hue, 1.0, 0.8 if light else 1.0)
        lines.append('  <COLOR name="%s" color="%s"/>' % (colour, value.lower() if name in ("Prism", "Jade") else value))
    lines.append("</ColorTheme>")
    return "\r\n".join(lines) + "\r\n"


def write_zip(path, entries):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name in sorted(entries):
            info = zipfile.ZipInfo(name, STAMP)
            info.compress_type = zipfile.ZIP_STORED if name.endswith("/") else zipfile.ZIP_DEFLATED
            info.external_attr = (0o40755 << 16) | 0x10 if name.endswith("/") else 0o100644 << 16
            z.writestr(info, entries[name])
    path.write_bytes(buffer.getvalue())
    print("%s: %d bytes, %d entries" % (path.relative_to(ROOT), len(buffer.getvalue()), len(entries)))


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    sets = {"marker_label_sets/": "", "marker_label_sets/Chords/": "",
            "marker_label_sets/Sections/": "", "marker_label_sets/Stems/": ""}
    for name, colour in CHORDS.items():
        sets["marker_label_sets/Chords/%s.mset" % name] = mset("ChordLabelSet", [("<default>", colour)])
    palettes = {"BrightStage": BRIGHT_STAGE}
    for name, (h, s, l) in SECTION_VARIANTS.items():
        palettes[name] = [vary(c, h, s, l) for c in BUILT_IN_SECTIONS]
    for name, colours in palettes.items():
        sets["marker_label_sets/Sections/%s.mset" % name] = mset("SectionLabelSet", zip(SECTION_LABELS, colours))
    for name, colours in STEMS.items():
        sets["marker_label_sets/Stems/%s.mset" % name] = mset("WaveformLabelSet", zip(STEM_LABELS, colours.split()))
    write_zip(OUT / "marker_label_sets.zip", sets)

    themes = {"themes/": ""}
    for name, spec in THEMES.items():
        themes["themes/%s.theme" % name] = theme(name, *spec)
    write_zip(OUT / "themes.zip", themes)


if __name__ == "__main__":
    sys.exit(main())
