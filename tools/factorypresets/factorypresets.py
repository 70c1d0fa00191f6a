#!/usr/bin/env python3
"""Writes the factory presets of presets/factory from the short descriptions
below, so a sound is read and changed here and the XML stays what the
plug-in reads. Every name and value is checked against the parameter table.

    factorypresets.py [--check]

--check writes nothing and fails when a file differs from its description
or a file of the factory folder has none.
"""

import os
import re
import sys
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FACTORY = os.path.join(ROOT, "presets", "factory")
AUTHOR = "Trelvik"

# ---------------------------------------------------------------------------
# Building blocks of a layer's sound: each gives a dict of template values.


def merge(*parts):
    out = {}
    for p in parts:
        out.update(p)
    return out


def poly(voices):
    return {"Polyphony Voices": voices}


def mono(glide=0.0):
    d = {"Polyphony Voices": 1, "Polyphony Mono Mode": "on"}
    if glide:
        d.update({"Portamento Mode": "Auto", "Portamento Time": glide})
    return d


def unison(voices, tune, pan=0.5):
    return {"Unisono Voices": voices, "Unisono Tune Spread": tune, "Unisono Pan Spread": pan}


def osc(saw=0.0, sqr=0.0, sub=0.0, subwave=None, noise=0.0, noisetype=None, pw=None, rng=None):
    d = {"Mixer SAW Volume": saw, "Mixer SQR Volume": sqr, "Mixer SUB Volume": sub, "Mixer Noise Volume": noise}
    if subwave:
        d["Mixer SUB Wave"] = subwave
    if noisetype:
        d["Mixer Noise Type"] = noisetype
    if pw is not None:
        d["VCO Pulse Width"] = pw
    if rng:
        d["VCO Range"] = rng
    return d


def supersaw(detune, amount):
    return {"Super Saw": "on", "Super Saw Detune": detune, "Super Saw Amount": amount}


def pwm(depth, source="LFO1"):
    return {"VCO Pulse Modulation": depth, "VCO Pulse Modulation Source": source}


def sync(offset, mix, env=0.0):
    d = {"VCO Sync Mode": "on", "VCO Sync Offset": offset, "VCO Sync Mix": mix}
    if env:
        d.update({"VCO Modulation": env, "VCO Modulation Source": "ENV1"})
    return d


def vcf(freq, env=0.0, res=0.0, key=None, kind=None, lfo1=0.0, env2=0.0, hpf=0.0):
    d = {"VCF Frequency": freq, "VCF ENV1": env, "VCF Resonance": res, "VCF LFO1": lfo1, "VCF ENV2": env2,
         "HPF Frequency": hpf}
    if key is not None:
        d["VCF Keyboard"] = key
    if kind:
        d["Filter Type"] = kind
    return d


def fenv(a, d, s, r):
    return {"ENV1 Attack": a, "ENV1 Decay": d, "ENV1 Sustain": s, "ENV1 Release": r}


def amp(a, d, s, r):
    return {"VCA Source": "ENV2", "ENV2 Attack": a, "ENV2 Decay": d, "ENV2 Sustain": s, "ENV2 Release": r}


def lfo(n, rate, wave=None):
    d = {"LFO%d Rate" % n: rate}
    if wave:
        d["LFO%d Waveform" % n] = wave
    return d


def vibrato(depth, rate=0.55):
    return {"VCO Modulation": depth, "VCO Modulation Source": "LFO1", "LFO1 Rate": rate}


def insert(name, **values):
    prefix = {"Chorus": "Chorus", "Flanger": "Flanger", "String Ensemble": "String Ensemble", "Phaser": "Phaser",
              "Vowel Filter": "Vowel", "Distortion": "Distortion", "Decimator": "Decimator", "Tremolo": "Tremolo"}[name]
    d = {"Insert Effect": name}
    for k, v in values.items():
        d[prefix + " " + k.replace("_", " ")] = v
    return d


def vel(target, amount):
    return ("Velocity", target, amount)


def modwheel(target, amount):
    return ("Modulation", target, amount)


def touch(amount):
    """Velocity to the voice's level: full at velocity 127, 1 - amount at 0."""
    return ("Velocity", "Voice Volume", amount)


# ---------------------------------------------------------------------------
# Timbres: (folder, name, sound, modulation assigns). Volume is part of the
# sound and sets the level the factory library is balanced at: about -22 LUFS
# on a held A4, lower only where a short sound's peaks at full velocity, or
# on a four-note chord, would pass -2.5 dBFS or full scale (the table of
# FactoryPresetSoundTest shows each). Most answer touch through the voice's
# level, some through the filter as well.

TIMBRES = [
    # Bass
    ("Bass", "Round Sub", merge(mono(0.18), osc(saw=0.8, sub=0.7, subwave="Sqr 1 Oct"), vcf(0.30, 0.35, 0.25, key=0.5),
                                fenv(0, 0.30, 0.15, 0.15), amp(0, 0.35, 0.80, 0.15), {"Volume": 0.85}),
     [vel("VCF ENV1", 0.25), touch(0.7)]),
    ("Bass", "Acid Squelch", merge(mono(0.10), osc(saw=1.0), vcf(0.40, 0.45, 0.60, key=1.0), fenv(0, 0.28, 0.0, 0.10),
                                   amp(0, 0.30, 0.70, 0.10), {"Filter Mode": "SH-101", "Volume": 0.42}),
     [vel("VCF ENV1", 0.30), touch(0.65)]),
    ("Bass", "Rubber Bass", merge(mono(), osc(sqr=1.0, sub=0.6, subwave="Sqr 1 Oct", pw=0.25), vcf(0.40, 0.40, 0.35, key=1.0),
                                  fenv(0, 0.22, 0.05, 0.10), amp(0, 0.40, 0.55, 0.12), {"Volume": 0.70}), [touch(0.7)]),
    ("Bass", "Fat Saw Bass", merge(mono(0.05), unison(3, 0.20, 0.30), osc(saw=1.0, sub=0.5, subwave="Saw 1 Oct"),
                                   vcf(0.45, 0.30, 0.15, key=0.7), fenv(0, 0.35, 0.35, 0.15), amp(0, 0.40, 0.85, 0.15),
                                   {"Volume": 0.20}), [vel("VCF ENV1", 0.20), touch(0.65)]),
    ("Bass", "Pluck Bass", merge(poly(4), osc(saw=0.6, sqr=0.6, pw=0.10), vcf(0.38, 0.50, 0.20, key=1.0),
                                 fenv(0, 0.22, 0.0, 0.10), amp(0, 0.38, 0.0, 0.12), {"Volume": 0.70}),
     [vel("VCF ENV1", 0.30), touch(0.7)]),
    ("Bass", "Deep Sine", merge(mono(0.08), osc(saw=0.0, sqr=1.0, sub=1.0, subwave="Sqr 1 Oct", pw=0.0), vcf(0.22, 0.0, 0.0, key=0.8),
                                amp(0.08, 0.50, 1.00, 0.30), {"Volume": 0.94}), [touch(0.65)]),
    ("Bass", "Wobble Bass", merge(mono(0.06), osc(saw=1.0, sub=0.6, subwave="Saw 1 Oct"), vcf(0.32, 0.0, 0.45, key=0.8),
                                  {"VCF LFO2": 0.35, "LFO2 Rate": 0.45, "LFO2 Waveform": "Triangle"}, amp(0, 0.30, 0.90, 0.12),
                                  {"Volume": 0.54}), [touch(0.65)]),
    ("Bass", "Sync Bass", merge(mono(), osc(saw=1.0, sub=0.4, subwave="Sqr 1 Oct"), sync(0.30, 0.8, env=0.35),
                                vcf(0.35, 0.25, 0.20, key=0.4), fenv(0, 0.30, 0.10, 0.10), amp(0, 0.35, 0.75, 0.12),
                                {"Volume": 1.00}), [touch(0.7)]),
    ("Bass", "Noise Slap", merge(poly(4), osc(sqr=1.0, saw=0.5, noise=0.4, pw=0.3), {"Mixer NOISE Env": "on"},
                                 vcf(0.40, 0.60, 0.55, key=1.0), fenv(0, 0.15, 0.0, 0.05), amp(0, 0.25, 0.80, 0.08),
                                 {"Volume": 0.48}), [touch(0.8)]),

    # Lead
    ("Lead", "Sync Lead", merge(mono(0.12), sync(0.35, 0.6), {"VCO Modulation Source": "ENV1"},
                                osc(saw=0.9, sqr=0.3, pw=0.2), vcf(0.55, 0.25, 0.30), fenv(0.05, 0.45, 0.30, 0.25),
                                amp(0.03, 0.30, 0.75, 0.30), {"LFO1 Rate": 0.55, "Modulation VCO": 0.25, "Volume": 0.49}),
     [modwheel("VCO Sync Offset", 0.40), touch(0.65)]),
    ("Lead", "Saw Lead", merge(mono(0.08), osc(saw=1.0), vcf(0.38, 0.40, 0.45), fenv(0.02, 0.40, 0.40, 0.20),
                               amp(0.01, 0.30, 0.85, 0.25), vibrato(0.02, 0.55), {"Volume": 0.55}),
     [vel("VCF ENV1", 0.20), touch(0.65)]),
    ("Lead", "Square Lead", merge(mono(0.10), osc(sqr=1.0, pw=0.0), vcf(0.60, 0.15, 0.10), fenv(0, 0.40, 0.60, 0.20),
                                  amp(0.01, 0.30, 0.90, 0.20), {"Volume": 0.27}), [touch(0.65)]),
    ("Lead", "Super Lead", merge(poly(2), supersaw(0.45, 0.85), vcf(0.70, 0.15, 0.10), fenv(0.03, 0.45, 0.50, 0.25),
                                 amp(0.02, 0.30, 0.85, 0.28), {"Volume": 0.36}), [touch(0.65)]),
    ("Lead", "Soft Whistle", merge(mono(0.15), osc(sqr=1.0, saw=0.5, pw=0.0), vcf(0.45, 0.0, 0.55, key=1.0),
                                   amp(0.20, 0.30, 0.90, 0.25), vibrato(0.03, 0.50), {"Volume": 0.36}), [touch(0.5)]),
    ("Lead", "Hard Lead", merge(mono(0.05), unison(3, 0.25, 0.6), osc(saw=1.0, sqr=0.5, pw=0.0), vcf(0.48, 0.25, 0.45),
                                fenv(0, 0.40, 0.50, 0.20), amp(0, 0.30, 0.85, 0.20),
                                insert("Flanger", Depth=0.25, Rate=0.35, Feedback=0.6), {"Volume": 0.33}), [touch(0.65)]),
    ("Lead", "Pulse Glide", merge(mono(0.30), osc(sqr=1.0, pw=0.25), pwm(0.45, "LFO2"), lfo(2, 0.35),
                                  vcf(0.45, 0.20, 0.25), fenv(0, 0.40, 0.40, 0.20), amp(0.02, 0.30, 0.85, 0.22),
                                  {"Volume": 0.46}), [touch(0.65)]),
    ("Lead", "Vowel Lead", merge(mono(0.08), osc(saw=1.0), vcf(0.70, 0.0, 0.10), amp(0.02, 0.30, 0.85, 0.22),
                                 insert("Vowel Filter", Vocal_Type="Alto", LFO_Rate=0.45, LFO_Depth=0.8, Resonance=0.7),
                                 {"Volume": 0.10}), [touch(0.65)]),

    # Pad
    ("Pad", "Warm Pad", merge(poly(8), supersaw(0.30, 0.55), vcf(0.45, 0.20, 0.15, lfo1=0.08), fenv(0.50, 0.50, 0.50, 0.45),
                              amp(0.40, 0.40, 0.85, 0.50), {"LFO1 Rate": 0.30},
                              insert("String Ensemble", Mode="Heavy", Stereo=0.6), {"Volume": 0.41}),
     [modwheel("VCF Frequency", 0.30), touch(0.65)]),
    ("Pad", "Vowel Choir", merge(poly(6), supersaw(0.20, 0.40), vcf(0.60, 0.0, 0.10), amp(0.35, 0.40, 0.85, 0.45),
                                 insert("Vowel Filter", Vocal_Type="Soprano", LFO_Rate=0.30, LFO_Depth=0.6, Resonance=0.6),
                                 {"Volume": 0.32}), [touch(0.65)]),
    ("Pad", "Glass Pad", merge(poly(8), osc(sqr=0.8, saw=0.3, pw=0.3, rng="8'"), pwm(0.40), lfo(1, 0.25),
                               vcf(0.55, 0.10, 0.35), amp(0.45, 0.40, 0.80, 0.45), insert("Chorus", Speed="Slow", Mode="Fat"),
                               {"Volume": 0.58}), [touch(0.65)]),
    ("Pad", "Dark Pad", merge(poly(8), unison(2, 0.12), osc(saw=0.8, sub=0.6, subwave="Saw 1 Oct"), vcf(0.22, 0.15, 0.20),
                              fenv(0.60, 0.50, 0.60, 0.50), amp(0.55, 0.50, 0.90, 0.50), {"Volume": 0.28}),
     [vel("VCF ENV1", 0.20), touch(0.65)]),
    ("Pad", "Sweep Pad", merge(poly(8), osc(saw=1.0, sqr=0.4, pw=0.2), vcf(0.25, 0.45, 0.50), fenv(0.65, 0.70, 0.20, 0.50),
                               amp(0.30, 0.40, 0.85, 0.45), insert("Phaser", Speed=0.10, Mode="Single", Stereo=0.12),
                               {"Volume": 0.19}), [touch(0.65)]),
    ("Pad", "Air Pad", merge(poly(8), osc(saw=0.5, noise=0.6, noisetype="Pink"), vcf(0.50, 0.10, 0.45, lfo1=0.10),
                             lfo(1, 0.20), amp(0.60, 0.40, 0.85, 0.50), insert("Chorus", Speed="Slow", Mode="Thin"),
                             {"Volume": 0.84}), [touch(0.65)]),
    ("Pad", "Super Pad", merge(poly(8), supersaw(0.55, 0.80), vcf(0.65, 0.0, 0.05, hpf=0.20), amp(0.35, 0.40, 0.90, 0.45),
                               {"Volume": 0.30}), [touch(0.65)]),
    ("Pad", "Slow Motion", merge(poly(8), osc(saw=0.7, sqr=0.5, pw=0.4), pwm(0.30, "LFO2"), lfo(2, 0.15),
                                 vcf(0.35, 0.0, 0.30, lfo1=0.15), lfo(1, 0.12, "Triangle"), amp(0.70, 0.50, 0.90, 0.50),
                                 insert("Flanger", Depth=0.5, Rate=0.15, Feedback=0.7), {"Volume": 0.68}), [touch(0.65)]),

    # Keys
    ("Keys", "Soft Keys", merge(poly(8), osc(saw=0.2, sqr=0.7, sub=0.3, subwave="Sqr 1 Oct", pw=0.1),
                                vcf(0.40, 0.30, 0.0, key=0.7), fenv(0, 0.40, 0.20, 0.30), amp(0, 0.55, 0.35, 0.30),
                                insert("Tremolo", Rate=0.35, Depth=0.3), {"Velocity Dynamics Curve": "Concave1", "Volume": 0.45}),
     [vel("VCF Frequency", 0.20), touch(0.7)]),
    ("Keys", "Tine Keys", merge(poly(8), osc(sqr=0.8, saw=0.1, pw=0.45, rng="8'"), vcf(0.30, 0.45, 0.10, key=0.8),
                                fenv(0, 0.25, 0.10, 0.25), amp(0, 0.60, 0.30, 0.30), insert("Chorus", Speed="Mid", Mode="Thin"),
                                {"Volume": 1.00}),
     [vel("VCF ENV1", 0.40), touch(0.7)]),
    ("Keys", "Funky Clav", merge(poly(6), osc(sqr=1.0, pw=0.75), vcf(0.35, 0.40, 0.40, key=0.6, kind="BP"),
                                 fenv(0, 0.18, 0.15, 0.05), amp(0, 0.30, 0.40, 0.08), {"Volume": 1.00}),
     [vel("VCF ENV1", 0.30), touch(0.7)]),
    ("Keys", "Bright Piano", merge(poly(8), osc(saw=0.8, sqr=0.4, pw=0.2), vcf(0.45, 0.40, 0.05, key=0.9),
                                   fenv(0, 0.45, 0.15, 0.30), amp(0, 0.65, 0.10, 0.30), {"Volume": 0.27}),
     [vel("VCF Frequency", 0.25), touch(0.7)]),
    ("Keys", "Toy Piano", merge(poly(6), osc(sqr=1.0, pw=0.6, rng="4'"), vcf(0.55, 0.20, 0.20), fenv(0, 0.15, 0.0, 0.10),
                                amp(0, 0.35, 0.0, 0.15), {"Volume": 0.75}), [touch(0.65)]),
    ("Keys", "Wurly Drive", merge(poly(8), osc(sqr=0.7, saw=0.4, pw=0.0), vcf(0.38, 0.35, 0.15, key=0.7),
                                  fenv(0, 0.35, 0.20, 0.25), amp(0, 0.55, 0.30, 0.25),
                                  insert("Distortion", Preamp=0.35, Threshold=0.6, Shape=0.9), {"Volume": 0.48}),
     [vel("VCF ENV1", 0.25), touch(0.65)]),

    # Pluck
    ("Pluck", "Glass Pluck", merge(poly(6), osc(saw=0.5, sqr=0.6, pw=0.4, rng="8'"), vcf(0.35, 0.50, 0.35),
                                   fenv(0, 0.20, 0.0, 0.20), amp(0, 0.45, 0.0, 0.35), insert("Chorus", Speed="Slow"),
                                   {"Volume": 0.91}),
     [vel("VCF ENV1", 0.30), touch(0.7)]),
    ("Pluck", "Harp Pluck", merge(poly(8), osc(saw=0.3, sqr=0.8, pw=0.15), vcf(0.30, 0.35, 0.10, key=1.0),
                                  fenv(0, 0.35, 0.0, 0.35), amp(0, 0.50, 0.0, 0.40), {"Volume": 0.60}), [touch(0.7)]),
    ("Pluck", "Reso Pluck", merge(poly(6), osc(saw=1.0), vcf(0.28, 0.55, 0.55), fenv(0, 0.22, 0.0, 0.15),
                                  amp(0, 0.30, 0.0, 0.20), {"Volume": 1.00}), [vel("VCF ENV1", 0.20), touch(0.7)]),
    ("Pluck", "Short Stab", merge(poly(8), unison(2, 0.18), osc(saw=1.0, sqr=0.3), vcf(0.40, 0.40, 0.20),
                                  fenv(0, 0.15, 0.0, 0.05), amp(0.04, 0.36, 0.0, 0.08), {"Volume": 0.32}), [touch(0.7)]),
    ("Pluck", "Nylon Pick", merge(poly(8), osc(sqr=1.0, noise=0.25, pw=0.55), {"Mixer NOISE Env": "on"},
                                  vcf(0.34, 0.40, 0.05, key=0.9), fenv(0, 0.18, 0.0, 0.20), amp(0, 0.45, 0.0, 0.25),
                                  {"Volume": 0.71}), [touch(0.7)]),
    ("Pluck", "Bit Pluck", merge(poly(6), osc(sqr=1.0, pw=0.0), vcf(0.50, 0.35, 0.20), fenv(0, 0.20, 0.0, 0.15),
                                 amp(0, 0.30, 0.0, 0.20), insert("Decimator", Frequency=0.35, Quantize="Off"),
                                 {"Volume": 0.76}), [touch(0.65)]),

    # Brass
    ("Brass", "Brass Section", merge(poly(6), unison(2, 0.15, 0.5), osc(saw=1.0), vcf(0.35, 0.40, 0.10),
                                     fenv(0.20, 0.40, 0.50, 0.30), amp(0.12, 0.30, 0.80, 0.30), {"Volume": 0.22}),
     [vel("VCF ENV1", 0.30), touch(0.65)]),
    ("Brass", "Brass Stab", merge(poly(8), unison(2, 0.10), osc(saw=1.0, sqr=0.3, pw=0.1), vcf(0.24, 0.70, 0.30),
                                  fenv(0.05, 0.25, 0.25, 0.10), amp(0.02, 0.35, 0.40, 0.12), {"Volume": 0.29}),
     [vel("VCF ENV1", 0.25), touch(0.7)]),
    ("Brass", "Soft Horns", merge(poly(6), osc(saw=0.8, sqr=0.3, pw=0.3), vcf(0.25, 0.30, 0.0, key=0.6),
                                  fenv(0.35, 0.45, 0.55, 0.35), amp(0.25, 0.40, 0.85, 0.35),
                                  insert("Chorus", Speed="Slow", Mode="Thin"), {"Volume": 1.00}), [touch(0.65)]),
    ("Brass", "Solo Trumpet", merge(mono(0.04), osc(saw=1.0, sqr=0.6, pw=0.5), vcf(0.48, 0.35, 0.15), fenv(0.12, 0.35, 0.55, 0.20),
                                    amp(0.05, 0.30, 0.85, 0.20), vibrato(0.025, 0.52), {"Volume": 0.24}),
     [vel("VCF ENV1", 0.25), touch(0.65)]),
    ("Brass", "Synth Brass", merge(poly(6), osc(saw=0.7, sqr=0.7, pw=0.25), vcf(0.20, 0.60, 0.30),
                                   fenv(0.10, 0.55, 0.25, 0.25), amp(0.04, 0.40, 0.80, 0.25),
                                   insert("Phaser", Speed=0.3, Mode="Double", Stereo=0.25), {"Volume": 0.14}), [touch(0.65)]),

    # Strings
    ("Strings", "Ensemble Str", merge(poly(8), osc(saw=1.0), vcf(0.62, 0.0, 0.05), amp(0.30, 0.40, 0.90, 0.40),
                                      insert("String Ensemble", Mode="Light", Stereo=0.7), {"Volume": 0.20}), [touch(0.65)]),
    ("Strings", "Slow Strings", merge(poly(8), unison(2, 0.10), osc(saw=1.0, sqr=0.2, pw=0.3), vcf(0.34, 0.15, 0.05),
                                      fenv(0.60, 0.50, 0.60, 0.45), amp(0.60, 0.40, 0.90, 0.50),
                                      insert("String Ensemble", Mode="Heavy", Stereo=0.4, Phaser="on"), {"Volume": 0.21}),
     [touch(0.65)]),
    ("Strings", "Pizzicato", merge(poly(8), osc(saw=0.9, sqr=0.2, pw=0.2), vcf(0.32, 0.40, 0.05, key=0.9),
                                   fenv(0, 0.16, 0.0, 0.12), amp(0, 0.30, 0.0, 0.15), {"Volume": 0.57}), [touch(0.7)]),
    ("Strings", "Cello Line", merge(mono(0.08), unison(2, 0.08), osc(saw=1.0, sub=0.3, subwave="Saw 1 Oct"), vcf(0.40, 0.15, 0.15, key=0.7),
                                    fenv(0.25, 0.40, 0.60, 0.30), amp(0.20, 0.40, 0.90, 0.30), vibrato(0.03, 0.48),
                                    {"Volume": 0.24}), [touch(0.65)]),
    ("Strings", "Tremolo Str", merge(poly(8), osc(saw=1.0), vcf(0.45, 0.0, 0.10), amp(0.20, 0.40, 0.90, 0.35),
                                     insert("Tremolo", Rate=0.65, Depth=0.7, Stereo_Spread=0.5), {"Volume": 0.51}), [touch(0.65)]),

    # Organ: no touch, as on the instruments they copy
    ("Organ", "Pipe Organ", merge(poly(8), osc(sqr=0.8, saw=0.3, sub=0.6, subwave="Sqr 1 Oct", pw=0.0),
                                  vcf(0.70, 0.0, 0.0), amp(0, 0.30, 1.00, 0.10), {"Volume": 0.13}), []),
    ("Organ", "Perc Organ", merge(poly(8), osc(sqr=0.9, sub=0.4, subwave="Sqr 2 Oct", pw=0.0), vcf(0.50, 0.30, 0.05),
                                  fenv(0, 0.20, 0.30, 0.05), amp(0, 0.30, 0.70, 0.05), insert("Chorus", Speed="Fast"),
                                  {"Volume": 0.35}), []),
    ("Organ", "Reed Organ", merge(poly(8), osc(sqr=0.7, pw=0.6, rng="8'"), vcf(0.45, 0.0, 0.25, kind="BP"),
                                  amp(0.05, 0.30, 0.95, 0.10), {"Volume": 0.61}), []),
    ("Organ", "Rotary Organ", merge(poly(8), osc(sqr=0.8, saw=0.2, sub=0.5, subwave="Sqr 1 Oct", pw=0.0),
                                    vcf(0.60, 0.0, 0.0), amp(0.01, 0.30, 0.95, 0.08),
                                    insert("Tremolo", Rate=0.55, Depth=0.45, Stereo_Spread=0.8), {"Volume": 0.20}), []),
    ("Organ", "Church Flute", merge(poly(8), osc(sqr=0.5, sub=0.8, subwave="Sqr 1 Oct", noise=0.05, pw=0.0),
                                    vcf(0.30, 0.0, 0.10), amp(0.15, 0.30, 0.95, 0.25), {"Volume": 0.36}), []),

    # Bells
    ("Bells", "Tubular Bell", merge(poly(8), sync(0.55, 1.0), osc(saw=0.6, sqr=0.5, pw=0.3), vcf(0.60, 0.20, 0.20),
                                    fenv(0, 0.60, 0.0, 0.45), amp(0, 0.70, 0.0, 0.45), {"Volume": 0.60}), [touch(0.7)]),
    ("Bells", "Music Box", merge(poly(8), osc(sqr=1.0, pw=0.7, rng="4'"), vcf(0.55, 0.0, 0.30), amp(0, 0.50, 0.0, 0.45),
                                 {"Volume": 0.70}), [touch(0.65)]),
    ("Bells", "Glass Bells", merge(poly(8), unison(2, 0.05), sync(0.45, 0.9), osc(sqr=1.0, saw=0.5, pw=0.5, rng="4'"), vcf(0.50, 0.0, 0.35),
                                   amp(0, 0.60, 0.05, 0.50), insert("Chorus", Speed="Slow", Mode="Fat"), {"Volume": 0.49}),
     [touch(0.65)]),
    ("Bells", "Metal Chime", merge(poly(8), sync(0.35, 1.0), osc(saw=1.0, sqr=0.6, rng="8'"), vcf(0.45, 0.0, 0.45, key=0.7, kind="BP"),
                                   amp(0, 0.55, 0.0, 0.40), insert("Flanger", Depth=0.3, Rate=0.2, Feedback=0.7),
                                   {"Volume": 0.41}), [touch(0.7)]),
    ("Bells", "Soft Mallet", merge(poly(8), osc(sqr=0.6, sub=0.5, subwave="Sqr 1 Oct", pw=0.0, rng="8'"),
                                   vcf(0.28, 0.30, 0.15, key=0.9), fenv(0, 0.25, 0.0, 0.25), amp(0, 0.45, 0.0, 0.35),
                                   {"Volume": 0.85}), [vel("VCF ENV1", 0.25), touch(0.7)]),

    # Effects
    ("Effects", "Crush Square", merge(poly(4), osc(saw=0.0, sqr=0.9, pw=0.0), vcf(0.55, 0.30), fenv(0, 0.30, 0.20, 0.20),
                                      amp(0, 0.30, 0.60, 0.20), insert("Decimator", Frequency=0.45, Quantize="16 bits"),
                                      {"Volume": 0.34}), [touch(0.65)]),
    ("Effects", "Phased Sweep", merge(poly(4), osc(saw=0.8, sqr=0.4), pwm(0.50, "LFO2"), vcf(0.50, 0.0, 0.40),
                                      {"VCF LFO2": 0.25, "LFO2 Rate": 0.25}, amp(0.20, 0.40, 0.70, 0.40),
                                      insert("Phaser", Mode="Double", Speed=0.15, Stereo=0.25, Feedback=0.7),
                                      {"Volume": 0.29}), [touch(0.65)]),
    ("Effects", "Noise Sweep", merge(poly(4), osc(saw=0.0, noise=1.0, noisetype="White"), vcf(0.15, 0.0, 0.70, key=0.0),
                                     {"VCF LFO2": 0.45, "LFO2 Rate": 0.20, "LFO2 Waveform": "Triangle"},
                                     amp(0.25, 0.40, 0.85, 0.35), {"Volume": 1.00}), []),
    ("Effects", "Laser Zap", merge(poly(4), osc(saw=1.0), {"VCO Modulation": 0.6, "VCO Modulation Source": "ENV1"},
                                   vcf(0.60, 0.0, 0.60), fenv(0, 0.22, 0.0, 0.10), amp(0, 0.30, 0.0, 0.12),
                                   {"Volume": 0.89}), [touch(0.65)]),
    ("Effects", "Robot Voice", merge(poly(4), osc(sqr=0.8, saw=0.5, pw=0.2), vcf(0.75, 0.0, 0.0),
                                     amp(0.02, 0.30, 0.90, 0.15),
                                     insert("Vowel Filter", Vocal_Type="Robotic", LFO_Rate=0.70, LFO_Depth=0.8, Resonance=0.45),
                                     {"Volume": 0.05}), [touch(0.65)]),
    ("Effects", "Sci-Fi Drone", merge(poly(4), osc(saw=0.6, sub=0.7, subwave="Pulse 2 Oct"), sync(0.40, 0.6),
                                      {"VCO Modulation": 0.25, "VCO Modulation Source": "LFO2", "LFO2 Rate": 0.10},
                                      vcf(0.35, 0.0, 0.50, lfo1=0.30), lfo(1, 0.18, "Random"), amp(0.40, 0.40, 0.90, 0.45),
                                      insert("Flanger", Depth=0.6, Rate=0.10, Feedback=0.85), {"Volume": 0.71}), []),
    ("Effects", "Wind Gust", merge(poly(4), osc(saw=0.0, noise=1.0, noisetype="Pink"), vcf(0.70, 0.0, 0.60, key=0.0, lfo1=0.35),
                                   lfo(1, 0.15, "Random"), amp(0.50, 0.40, 0.90, 0.50), {"Volume": 0.27}), []),
]

# A full bend is the whole tone that keyboards, sequencers and other
# instruments assume; the parameter's own default is wider.
WHOLE_TONE_BEND = {"Bender VCO": 2.0 / 12.0}
TIMBRES = [(folder, name, merge(WHOLE_TONE_BEND, sound), mods) for folder, name, sound, mods in TIMBRES]

# ---------------------------------------------------------------------------
# Arpeggiator patterns: (folder, name, values).


def steps(gates=None, ties=None):
    d = {}
    for i, on in enumerate(gates or []):
        d["Arpe Gate Step %d" % (i + 1)] = "true" if on else "false"
    for i, on in enumerate(ties or []):
        d["Arpe Tie Step %d" % (i + 1)] = "true" if on else "false"
    return d


def arp(mode, rate="1/16", gate=0.5, rng=1, **extra):
    d = {"Arpe Mode": mode, "Arpe Range": rng, "Arpe Gate": gate, "Arpe Rate Rhythmic Value": rate}
    for k, v in extra.items():
        d["Arpe " + k.replace("_", " ")] = v
    return d


X, o = True, False

ARPS = [
    ("Basic", "Up Sixteenths", arp("Up", gate=0.45, rng=2)),
    ("Basic", "Down Eighths", arp("Down", "1/8", gate=0.6, rng=2)),
    ("Basic", "Up And Down", arp("UpAndDown", gate=0.5, rng=2)),
    ("Basic", "Down And Up", arp("DownAndUp", "1/8", gate=0.4, rng=3)),
    ("Basic", "Wide Climb", arp("Up", gate=0.35, rng=4)),
    ("Rhythmic", "Gated 8 Steps", merge(arp("UpAndDown", gate=0.6, rng=2, Length=8), steps([X, X, o, X, X, o, X, o]))),
    ("Rhythmic", "Tied Triplets", merge(arp("Down", "1/8", gate=0.7, rng=3, Rate_Rhythmic_Scale="Triplet", Length=6),
                                        steps(ties=[o, X, o, o, X, o]))),
    ("Rhythmic", "Shuffled Random", arp("Random", gate=0.35, rng=2, Shuffle=0.4)),
    ("Rhythmic", "Dotted Bounce", merge(arp("Up", "1/8", gate=0.5, rng=2, Rate_Rhythmic_Scale="Dotted"))),
    ("Rhythmic", "Offbeat Pulse", merge(arp("Up", gate=0.3, rng=1, Length=4), steps([o, X, o, X]))),
    ("Rhythmic", "Gallop", merge(arp("UpAndDown", gate=0.4, rng=2, Length=3), steps([X, X, o]))),
    ("Rhythmic", "Syncopated 16", merge(arp("Up", gate=0.45, rng=2, Length=16),
                                        steps([X, o, o, X, o, o, X, o, X, o, o, X, o, X, X, o]))),
    ("Chords", "Chord Pumps", merge(arp("Up", "1/8", gate=0.3, Chord_Mode="true", Length=4), steps([X, o, X, X]))),
    ("Chords", "Chord Stabs", merge(arp("Up", gate=0.2, Chord_Mode="true", Length=8), steps([X, o, o, X, o, o, X, o]))),
    ("Slow", "Quarter Steps", arp("Up", "1/4", gate=0.8, rng=2)),
    ("Slow", "Legato Drift", merge(arp("DownAndUp", "1/8", gate=0.9, rng=2, Length=4), steps(ties=[o, X, o, X]))),
]

# ---------------------------------------------------------------------------
# Reverb (FX 1) and delay (FX 2) presets: (folder, name, values in order).

REVERB_KEYS = ["Early Size", "Early Diffusion", "Early Attenuation", "Pre Delay", "Modulation", "XFader", "Late Size",
               "Late Diffusion", "Late Attenuation", "Late Feedback"]


def reverb(*values):
    return {"FX 1 " + k: v for k, v in zip(REVERB_KEYS, values)}


REVERBS = [
    ("Rooms", "Small Room", reverb(0.25, 0.80, 0.90, 0.05, 0.05, 0.40, 0.30, 0.80, 0.60, 0.40)),
    ("Rooms", "Wood Room", reverb(0.30, 0.60, 0.70, 0.02, 0.00, 0.30, 0.35, 0.70, 0.30, 0.45)),
    ("Rooms", "Bright Studio", reverb(0.35, 1.00, 1.00, 0.08, 0.10, 0.45, 0.40, 0.90, 0.80, 0.50)),
    ("Halls", "Large Hall", reverb(0.60, 1.00, 0.80, 0.30, 0.20, 0.70, 0.80, 1.00, 0.40, 0.52)),
    ("Halls", "Concert Hall", reverb(0.50, 1.00, 0.70, 0.20, 0.15, 0.60, 0.65, 1.00, 0.50, 0.60)),
    ("Halls", "Cathedral", reverb(0.80, 1.00, 0.60, 0.40, 0.25, 0.80, 0.85, 1.00, 0.30, 0.50)),
    ("Plates", "Dark Plate", reverb(0.40, 1.00, 0.50, 0.10, 0.15, 0.60, 0.55, 1.00, 0.20, 0.65)),
    ("Plates", "Shimmer Plate", reverb(0.45, 1.00, 1.00, 0.05, 0.60, 0.75, 0.60, 1.00, 0.90, 0.62)),
]

DELAY_KEYS = ["Stereo Spread", "Feedback", "Delay Time", "Sync", "Feedback Cutoff", "Feedback Reso", "Feedback Type",
              "Delay Left Scale", "Delay Time Left Nominator", "Delay Time Left Denominator", "Delay Right Scale",
              "Delay Time Right Nominator", "Delay Time Right Denominator", "Delay Time Join Channels"]


def delay(*values):
    return {"FX 2 " + k: v for k, v in zip(DELAY_KEYS, values)}


DELAYS = [
    ("Synced", "Dotted Eighth", delay(0.30, 0.40, 0.50, "on", 0.70, 0.00, "LP", "Dotted", 1, 8, "Dotted", 1, 8, "on")),
    ("Synced", "Wide Ping Pong", delay(1.00, 0.50, 0.50, "on", 1.00, 0.00, "Off", "Full", 1, 4, "Full", 3, 8, "off")),
    ("Synced", "Quarter Echo", delay(0.00, 0.35, 0.50, "on", 0.80, 0.00, "LP", "Full", 1, 4, "Full", 1, 4, "on")),
    ("Synced", "Triplet Taps", delay(0.60, 0.45, 0.50, "on", 0.60, 0.10, "LP", "Triplet", 1, 8, "Triplet", 1, 4, "off")),
    ("Free", "Filtered Echo", delay(0.50, 0.55, 0.35, "off", 0.50, 0.30, "BP", "Full", 3, 16, "Full", 3, 16, "off")),
    ("Free", "Slapback", delay(0.10, 0.30, 0.20, "off", 0.90, 0.00, "Off", "Full", 3, 16, "Full", 3, 16, "on")),
    ("Free", "Tape Echo", delay(0.20, 0.60, 0.40, "off", 0.45, 0.20, "LP", "Full", 3, 16, "Full", 3, 16, "on")),
    ("Free", "Thin Echoes", delay(0.70, 0.55, 0.25, "off", 0.65, 0.20, "LP", "Full", 3, 16, "Full", 3, 16, "off")),
]

# ---------------------------------------------------------------------------
# Global presets: several layers, each a timbre of the list above with the
# layer's own part (zone, transpose, fader, sends, pan, arpeggiator pattern).
# Master Volume balances them at about -19.5 LUFS on the sound test's phrase.


def layer(timbre, arpe=None, zone=None, transpose=0, fader=None, pan=None, sends=(0.0, 0.0, 0.0), **extra):
    return {"timbre": timbre, "arpe": arpe, "zone": zone, "transpose": transpose, "fader": fader, "pan": pan,
            "sends": sends, "mods": extra.pop("mods", None), "extra": extra}


def fx(reverb=None, delay=None, chorus=None, master=0.6, sync=None):
    return {"reverb": reverb, "delay": delay, "chorus": chorus, "master": master, "sync": sync}


# Velocity layers: a soft layer that fades with velocity, a hard one that fades
# in from silence, set louder, so a harder touch is always louder too.
SOFT = [("Velocity", "Voice Volume", -0.2)]
HARD = [("Velocity", "Voice Volume", 1.0)]
# An organ timbre has no touch of its own; beside a part that has, it answers too.
ORGAN_TOUCH = [touch(0.65)]

CHORUS_WIDE = {"FX 3 Offset": 0.15, "FX 3 Depth": 0.45, "FX 3 Rate": 0.25, "FX 3 Mode": 1.0, "FX 3 Stereo": 1.0}
CHORUS_SLOW = {"FX 3 Offset": 0.25, "FX 3 Depth": 0.60, "FX 3 Rate": 0.12, "FX 3 Mode": 0.5, "FX 3 Stereo": 0.8}

GLOBALS = [
    ("Bass", "Round Sub Bass", [layer("Round Sub", fader=0.85, sends=(0.1, 0, 0))], fx("Small Room", master=1.00)),
    ("Bass", "Acid Line Echo", [layer("Acid Squelch", fader=0.85, sends=(0, 0.3, 0))], fx(delay="Dotted Eighth", master=0.97)),
    ("Lead", "Sync Lead", [layer("Sync Lead", fader=0.9, sends=(0.2, 0.25, 0))], fx("Dark Plate", "Dotted Eighth", master=0.86)),
    ("Lead", "Octave Hard Lead", [layer("Hard Lead", sends=(0.2, 0, 0.3)), layer("Square Lead", transpose=12, fader=0.6)],
     fx("Concert Hall", chorus=CHORUS_WIDE, master=0.88)),
    ("Pad", "Warm Pad", [layer("Warm Pad", sends=(0.3, 0, 0))], fx("Large Hall", master=0.84)),
    ("Pad", "Choir Over Strings", [layer("Vowel Choir", fader=0.7, sends=(0.4, 0, 0)),
                                   layer("Ensemble Str", fader=0.7, sends=(0.3, 0, 0.4))],
     fx("Cathedral", chorus=CHORUS_SLOW, master=0.79)),
    ("Pad", "Air And Glass", [layer("Air Pad", fader=0.7, sends=(0.4, 0.2, 0)), layer("Glass Pad", fader=0.7, sends=(0.4, 0.2, 0))],
     fx("Shimmer Plate", "Wide Ping Pong", master=0.98)),
    ("Keys", "Velocity Keys", [layer("Soft Keys", mods=SOFT, sends=(0.25, 0, 0)),
                               layer("Bright Piano", mods=HARD, fader=0.9, sends=(0.25, 0, 0))],
     fx("Wood Room", master=0.55)),
    ("Keys", "Tines And Chorus", [layer("Tine Keys", sends=(0.2, 0, 0.5))], fx("Bright Studio", chorus=CHORUS_WIDE, master=0.74)),
    ("Keys", "Velocity Clav Stab", [layer("Funky Clav", mods=SOFT), layer("Brass Stab", mods=HARD, fader=0.97, sends=(0.2, 0, 0))],
     fx("Small Room", master=0.59)),
    ("Pluck", "Glass Pluck", [layer("Glass Pluck", sends=(0.4, 0.45, 0))], fx("Dark Plate", "Wide Ping Pong", master=0.97)),
    ("Pluck", "Harp And Bells", [layer("Harp Pluck", sends=(0.3, 0, 0)), layer("Music Box", transpose=12, fader=0.5,
                                                                               sends=(0.4, 0.2, 0))],
     fx("Concert Hall", "Triplet Taps", master=0.81)),
    ("Split", "Bass And Keys Split", [layer("Round Sub", zone=("C-0", "B-3")),
                                      layer("Soft Keys", zone=("C-4", "G-H"), sends=(0.25, 0, 0))],
     fx("Small Room", master=0.74)),
    ("Split", "Cello And Strings", [layer("Cello Line", zone=("C-0", "B-3"), sends=(0.3, 0, 0)),
                                    layer("Slow Strings", zone=("C-4", "G-H"), sends=(0.35, 0, 0))],
     fx("Concert Hall", master=0.76)),
    ("Split", "Bass Lead Split", [layer("Fat Saw Bass", zone=("C-0", "B-3")),
                                  layer("Saw Lead", zone=("C-4", "G-H"), sends=(0.2, 0.3, 0))],
     fx("Dark Plate", "Dotted Eighth", master=1.00)),
    ("Split", "Organ Bass Split", [layer("Deep Sine", zone=("C-0", "A#3")),
                                   layer("Rotary Organ", zone=("B-3", "G-H"), sends=(0.2, 0, 0), mods=ORGAN_TOUCH)],
     fx("Wood Room", master=0.84)),
    ("Stack", "Brass And Strings Stack", [layer("Brass Section", fader=0.7, sends=(0.3, 0, 0)),
                                          layer("Ensemble Str", fader=0.6, sends=(0.3, 0, 0))],
     fx("Large Hall", master=0.96)),
    ("Stack", "Organ And Choir", [layer("Pipe Organ", fader=0.7, sends=(0.35, 0, 0), mods=ORGAN_TOUCH),
                                  layer("Vowel Choir", fader=0.6, sends=(0.4, 0, 0))],
     fx("Cathedral", master=0.97)),
    ("Stack", "Three Layer Epic", [layer("Super Pad", fader=0.7, sends=(0.4, 0, 0.3)),
                                   layer("Brass Stab", fader=0.7, sends=(0.3, 0.2, 0)),
                                   layer("Deep Sine", transpose=-12, zone=("C-0", "B-4"), fader=0.7)],
     fx("Large Hall", "Quarter Echo", CHORUS_WIDE, master=0.96)),
    ("Arpeggio", "Pulse Arpeggio", [layer("Bit Pluck", arpe="Up Sixteenths", fader=0.84, sends=(0.2, 0.35, 0))],
     fx("Wood Room", "Dotted Eighth", master=1.00)),
    ("Arpeggio", "Locked Arp Duo", [layer("Reso Pluck", arpe="Gated 8 Steps", fader=0.85, sends=(0.2, 0.3, 0)),
                                    layer("Bit Pluck", arpe="Syncopated 16", transpose=12, fader=0.7, sends=(0.2, 0.3, 0))],
     fx("Small Room", "Wide Ping Pong", master=1.00, sync="All Together")),
    ("Arpeggio", "Free Running Arps", [layer("Harp Pluck", arpe="Up And Down", sends=(0.3, 0, 0)),
                                       layer("Toy Piano", arpe="Tied Triplets", transpose=12, fader=0.6, sends=(0.3, 0.3, 0))],
     fx("Concert Hall", "Triplet Taps", master=0.77, sync="Each Individual")),
    ("Arpeggio", "Split Arp Over Bass", [layer("Rubber Bass", zone=("C-0", "B-3"), fader=0.9),
                                         layer("Short Stab", arpe="Chord Pumps", zone=("C-4", "G-H"), sends=(0.2, 0.3, 0.3))],
     fx("Small Room", "Quarter Echo", CHORUS_WIDE, master=0.78, sync="All Together")),
    ("Effects", "Vowels And Phasers", [layer("Robot Voice", fader=0.7, sends=(0.3, 0.2, 0)),
                                       layer("Phased Sweep", fader=0.7, sends=(0.3, 0.2, 0.3))],
     fx("Dark Plate", "Filtered Echo", CHORUS_SLOW, master=1.00)),
]

# ---------------------------------------------------------------------------
# Writing.

def load_preset_kinds():
    """Each preset kind's folder and its files' extension, read from the one
    place that lists them (presets/PresetKindTable.h)."""
    with open(os.path.join(ROOT, "presets", "PresetKindTable.h")) as f:
        kinds = dict(re.findall(r'\{ "([^"]+)", "(\.[^"]+)", "[^"]+" \}', f.read()))
    if len(kinds) != 5:
        raise SystemExit("presets/PresetKindTable.h: not five preset kinds")
    return kinds


KINDS = load_preset_kinds()


def load_parameters():
    root = ET.parse(os.path.join(ROOT, "resources", "parameters.xml")).getroot()
    return {p.get("name"): p.attrib for p in root.findall("param")}


PARAMS = load_parameters()


def load_copy_stride():
    """The index stride of the layers' copies of the template, read from the one
    place that numbers them (parameters/LayerParameterLayout.h)."""
    with open(os.path.join(ROOT, "parameters", "LayerParameterLayout.h")) as f:
        found = re.search(r"\bcopyStride = (\d+);", f.read())
    if not found:
        raise SystemExit("parameters/LayerParameterLayout.h: no copyStride")
    return int(found.group(1))


COPY_STRIDE = load_copy_stride()


def index_of_copy(layer, local):
    """Layer 0..7's copy of template index local, as LayerParameterLayout::indexOfCopy."""
    return COPY_STRIDE * (layer + 1) + local


def text(name, value):
    """The value as the file stores it, checked against the parameter."""
    p = PARAMS.get(name)
    if p is None:
        raise SystemExit("no parameter named %r" % name)
    kind = p["type"]
    if kind == "float":
        v = float(value)
        if not float(p["min"]) <= v <= float(p["max"]):
            raise SystemExit("%s: %s out of range" % (name, value))
        return "%.3f" % v
    if kind == "int":
        if not int(p["min"]) <= int(value) <= int(p["max"]):
            raise SystemExit("%s: %s out of range" % (name, value))
        return str(int(value))
    if kind == "enum" and str(value) not in p["enum"].split(";"):
        raise SystemExit("%s: no choice %r" % (name, value))
    if kind == "state" and value not in ("on", "off"):
        raise SystemExit("%s: %r is not on or off" % (name, value))
    if kind == "bool" and value not in ("true", "false"):
        raise SystemExit("%s: %r is not true or false" % (name, value))
    return str(value)


def template_name(full):
    """The template parameter a layer parameter copies ("Layer 2 Volume" -> "Volume")."""
    if full.startswith("Layer ") and full[6].isdigit() and full[7] == " ":
        return full[8:]
    return full


def index_of(full):
    name = template_name(full)
    if name not in PARAMS:
        raise SystemExit("no parameter named %r" % full)
    i = int(PARAMS[name]["index"])
    return index_of_copy(int(full[6]) - 1, i) if name != full else i


def escape(s):
    return s.replace("&", "&amp;").replace("\"", "&quot;").replace("<", "&lt;").replace(">", "&gt;")


def matrix_xml(assigns, indent, layer_number=None):
    """A layer matrix; in a global preset it names its layer from 0 on."""
    attr = "" if layer_number is None else ' layer="%d"' % layer_number
    lines = [indent + "<ModulationMatrix%s>" % attr, indent + "  <Assigns>"]
    for controller, target, amount in assigns:
        if target not in PARAMS:
            raise SystemExit("modulation of an unknown parameter %r" % target)
        lines.append(indent + '    <assign controller="%s" parameter="%s" amount="%.3f"/>' % (controller, target, amount))
    lines += [indent + "  </Assigns>", indent + "</ModulationMatrix>"]
    return lines


def preset_xml(name, values, extra_lines=()):
    """values: full parameter name -> value, written in index order."""
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "",
             '<Preset name="%s" author="%s" id="0" version="1.0">' % (escape(name), AUTHOR)]
    for full in sorted(values, key=index_of):
        lines.append('  <param name="%s" value="%s"/>' % (escape(full), escape(text(template_name(full), values[full]))))
    if extra_lines:
        lines.append("  <ExtraData>")
        lines += list(extra_lines)
        lines.append("  </ExtraData>")
    lines.append("</Preset>")
    return "\n".join(lines) + "\n"


def without_defaults(values):
    return {k: v for k, v in values.items() if text(template_name(k), v) != text(template_name(k), PARAMS[template_name(k)]["value"])}


def build():
    files = {}
    timbres = {}
    arps = {}
    reverbs = {}
    delays = {}

    def add(kind, folder, name, content):
        path = os.path.join(kind, folder, name + KINDS[kind])
        if path in files:
            raise SystemExit("two presets named %s" % path)
        files[path] = content

    for folder, name, sound, mods in TIMBRES:
        if name in timbres:
            raise SystemExit("two timbres named %s" % name)
        sound = without_defaults(sound)
        timbres[name] = (sound, mods)
        extra = matrix_xml(mods, "    ") if mods else ()
        add("Timbres", folder, name, preset_xml(name, sound, extra))
    for folder, name, values in ARPS:
        arps[name] = values
        add("Arpe", folder, name, preset_xml(name, values))
    for folder, name, values in REVERBS:
        reverbs[name] = values
        add("Reverb", folder, name, preset_xml(name, values))
    for folder, name, values in DELAYS:
        delays[name] = values
        add("Delay", folder, name, preset_xml(name, values))

    for folder, name, layers, effects in GLOBALS:
        values = {"Master Volume": effects["master"]}
        if effects["sync"]:
            values["Arpeggio Sync Mode"] = effects["sync"]
        matrices = []
        for n, part in enumerate(layers, start=1):
            prefix = "Layer %d " % n
            sound, mods = timbres[part["timbre"]]
            values[prefix + "Enabled"] = "true"
            values[prefix + "Timbre Preset Name"] = part["timbre"]
            for k, v in sound.items():
                values[prefix + k] = v
            if part["arpe"]:
                values[prefix + "Arpe Preset Name"] = part["arpe"]
                for k, v in arps[part["arpe"]].items():
                    values[prefix + k] = v
            if part["zone"]:
                values[prefix + "Zone Beginning"], values[prefix + "Zone End"] = part["zone"]
            if part["transpose"]:
                values[prefix + "Transpose"] = part["transpose"]
            if part["fader"] is not None:
                values[prefix + "Fader"] = part["fader"]
            if part["pan"] is not None:
                values[prefix + "Paning"] = part["pan"]
            for k, send in enumerate(part["sends"], start=1):
                if send:
                    values[prefix + "FX%d Send" % k] = send
            # A layer's own assign replaces the timbre's of the same source and
            # target: amounts on one target add up, and the volume's would clip.
            own = [(c, t) for c, t, _ in part["mods"] or []]
            assigns = [m for m in mods if (m[0], m[1]) not in own] + list(part["mods"] or [])
            if assigns:
                matrices += matrix_xml(assigns, "      ", n - 1)
        if effects["reverb"]:
            values["FX 1 State"] = "on"
            values["FX 1 Preset Name"] = effects["reverb"]
            values.update(reverbs[effects["reverb"]])
        if effects["delay"]:
            values["FX 2 State"] = "on"
            values["FX 2 Preset Name"] = effects["delay"]
            values.update(delays[effects["delay"]])
        if effects["chorus"]:
            values["FX 3 State"] = "on"
            values.update(effects["chorus"])
        extra = ["    <ModulationMatrixes>"] + matrices + ["    </ModulationMatrixes>"] if matrices else ()
        add("Presets", folder, name, preset_xml(name, values, extra))
    return files


def main(argv):
    check = "--check" in argv
    files = build()
    existing = set()
    for dirpath, _, names in os.walk(FACTORY):
        for n in names:
            existing.add(os.path.relpath(os.path.join(dirpath, n), FACTORY))
    stale = []
    for path, content in sorted(files.items()):
        full = os.path.join(FACTORY, path)
        old = open(full, encoding="utf-8").read() if os.path.exists(full) else None
        if old != content:
            stale.append(path)
            if not check:
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w", encoding="utf-8", newline="\n") as f:
                    f.write(content)
    orphans = sorted(existing - set(files))
    if not check:
        for path in orphans:
            os.remove(os.path.join(FACTORY, path))
        for dirpath, dirs, names in os.walk(FACTORY, topdown=False):
            if not os.listdir(dirpath):
                os.rmdir(dirpath)
    if check and (stale or orphans):
        for path in stale:
            print("differs from its description: %s" % path)
        for path in orphans:
            print("has no description: %s" % path)
        return 1
    if not check:
        print("%d presets, %d written, %d removed" % (len(files), len(stale), len(orphans)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
