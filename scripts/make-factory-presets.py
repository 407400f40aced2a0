#!/usr/bin/python3
"""Writes the factory presets into resources/presets/.

Each preset is a parameter snapshot in the form the plug-in itself saves:
XML declaration, an empty line, the root with filterOffSentinelsVersion="1",
one PARAM per parameter in ascending id order, CR LF line ends. "Default.kel"
is the one exception: it keeps the layout order and LF line ends.

Run from anywhere: scripts/make-factory-presets.py
"""
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent / "resources" / "presets"

# Values that every factory preset shares.
COMMON = {"bypassOn": "0.0", "clipMode": "1.0", "globalMix": "100.0"}

COLUMNS = ["inputGain", "outputGain", "trafoOn", "outLowCutFreq", "outHighCutFreq",
           "toneTilt", "tubeMix", "tapeMix"]

# name: inputGain, outputGain, trafoOn, outLowCutFreq, outHighCutFreq, toneTilt, tubeMix, tapeMix
PRESETS = {
    "Bass Huge Low End": ("0.0", "0.0", "0.0", "0.0", "20001.0", "25.60999870300293", "32.77000045776367", "11.59000015258789"),
    "Bass Mr Crunchy": ("-5.364418029785156e-7", "-5.290000438690186", "0.0", "0.0", "20001.0", "33.09999847412109", "66.69999694824219", "75.31999969482422"),
    "Bass Presence": ("-5.364418029785156e-7", "-1.190000534057617", "0.0", "0.0", "20001.0", "77.26999664306641", "18.15999984741211", "22.10999870300293"),
    "Drums Big Rooms": ("0.0", "0.0", "0.0", "0.0", "20001.0", "19.61999893188477", "25.82999992370605", "27.51000022888184"),
    "Drums Bigger Kick": ("0.0", "0.0", "1.0", "0.0", "20001.0", "25.80999946594238", "14.42999935150146", "13.21000003814697"),
    "Drums Crunchy Rooms": ("0.0", "-0.06000053510069847", "1.0", "85.0262451171875", "5887.57275390625", "63.16999816894531", "84.43999481201172", "27.51000022888184"),
    "Drums Rounder Snare": ("0.0", "0.0", "1.0", "77.77062225341797", "14358.4697265625", "42.43000030517578", "17.77999877929688", "82.66999816894531"),
    "Drums Silky Overheads": ("0.0", "0.0", "1.0", "228.0663146972656", "20001.0", "80.65000152587891", "18.93000030517578", "16.10999870300293"),
    "FX Old Radio": ("0.0", "-2.580000400543213", "1.0", "1035.511474609375", "2032.497192382812", "50.0", "55.28999710083008", "46.79999923706055"),
    "Guitars Bright Push": ("0.0", "-5.364418029785156e-7", "0.0", "50.47890090942383", "9000.0009765625", "70.09999847412109", "10.0", "5.0"),
    "Guitars Warm Tone": ("0.0", "-5.364418029785156e-7", "1.0", "50.47890090942383", "8000.00146484375", "39.64999771118164", "10.0", "10.0"),
    "Loops Bigger Tone": ("-5.364418029785156e-7", "-5.364418029785156e-7", "1.0", "0.0", "20001.0", "25.0", "10.0", "10.0"),
    "Loops Crunchy Presence": ("-5.364418029785156e-7", "-5.364418029785156e-7", "1.0", "0.0", "20001.0", "70.0", "20.0", "20.0"),
    "Loops Warm It Up": ("-5.364418029785156e-7", "-5.000000476837158", "0.0", "0.0", "8104.91943359375", "0.0", "10.0", "10.0"),
    "My Preset": ("-5.364418029785156e-7", "-5.364418029785156e-7", None, "0.0", "20001.0", "50.0", "0.0", "0.0"),
    "Vox Analog Crunch": ("0.0", "-6.37000036239624", "1.0", "0.0", "20001.0", "50.0", "65.52999877929688", "61.72999954223633"),
    "Vox Presence": ("0.0", "-5.364418029785156e-7", "1.0", "0.0", "11555.2666015625", "58.47999954223633", "11.63999938964844", "11.84999942779541"),
    "Vox Tube Saturation": ("0.0", "-5.364418029785156e-7", "1.0", "120.3276519775391", "4291.64453125", "58.47999954223633", "100.0", "0.0"),
}

# The shipped default: layout order, LF line ends, two-decimal zeros.
DEFAULT = [("bypassOn", "0.0"), ("inputGain", "0.00"), ("outputGain", "0.00"), ("trafoOn", "1.0"),
           ("outLowCutFreq", "0.0"), ("outHighCutFreq", "20001.0"), ("globalMix", "100.0"),
           ("clipMode", "1.0"), ("toneTilt", "50.0"), ("tubeMix", "0.00"), ("tapeMix", "0.00")]


def document(params, newline):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "",
             '<QORParamsV3_RESET filterOffSentinelsVersion="1">']
    lines += ['  <PARAM id="%s" value="%s"/>' % p for p in params]
    lines += ["</QORParamsV3_RESET>", ""]
    return newline.join(lines).encode("utf-8")


def saved_form(values):
    params = dict(COMMON)
    params.update({k: v for k, v in zip(COLUMNS, values) if v is not None})
    return sorted(params.items())


def main():
    ROOT.mkdir(parents=True, exist_ok=True)
    files = {"Default.kel": document(DEFAULT, "\n")}
    for name, values in PRESETS.items():
        params = saved_form(values)
        if name == "My Preset":
            # Carries an id that names no parameter and none for the
            # transformer switch: loading skips the one and keeps the other.
            at = [k for k, _ in params].index("outputGain") + 1
            params.insert(at, ("pushOn", "0.0"))
        files[name + ".kel"] = document(params, "\r\n")
    for file_name, data in files.items():
        (ROOT / file_name).write_bytes(data)
        print("%6d  %s" % (len(data), file_name))


if __name__ == "__main__":
    main()
