#!/usr/bin/env python3
"""Writes the small sensor log recordings (.qlr, .qlrx) of the tests.

Run from this folder; the files are committed, this script says how they were
made. Layout: title line, XML header, Ctrl-Z, binary part (little-endian):
time stamps (uint32 seconds since 2000-01-01), states (int16), sub-times
(int16), then per channel its values (int16 or int32) and, with extremes,
two more runs of the same size.
"""
import struct
from datetime import datetime

EPOCH = datetime(2000, 1, 1)


def seconds(text):
    return int((datetime.strptime(text, "%Y-%m-%d %H:%M:%S") - EPOCH).total_seconds())


def recording(path, *, rows, channels, stamps=None, states=None, subtimes=None, dated=True,
              sample_rate=11, sensor_id="QS100-4711", version="QLR 2.1", start="2024-03-01T10:00:00.000",
              comment="hand-made", lo_range=0, quote='"', minmax=False, title="Ruroro Radevezodi Log File"):
    q = quote
    has_sub = subtimes is not None
    sensors = []
    if has_sub:
        sensors.append(f"<Sensor SensorNumber={q}0{q} DeviceName={q}SubTime{q} Decimals={q}0{q} />")
    for k, ch in enumerate(channels, start=1 if has_sub else 0):
        sensors.append(
            f"<Sensor SensorNumber={q}{k}{q} DeviceName={q}{ch['name']}{q} CustomName={q}{ch.get('custom', '')}{q} "
            f"MeasureUnit={q}{ch['unit']}{q} Decimals={q}{ch['decimals']}{q} "
            f"Has32BitSize={q}{1 if ch.get('size', 2) == 4 else 0}{q} "
            f"DeviceLoRange={q}{ch.get('lo', 0)}{q} DeviceHiRange={q}{ch.get('hi', 10000)}{q} />")
    count = len(channels) + (1 if has_sub else 0)
    xml = (
        f"<?xml version={q}1.0{q} encoding={q}windows-1252{q}?>\r\n"
        f"<ZuvadeZiviruderiDuzovozov RecordingVersion={q}{version}{q}>\r\n"
        f"<!-- written by hand for the tests -->\r\n"
        f"<GeneralParameters RecordCount={q}{rows}{q} ChannelCount={q}{count}{q} "
        f"HasMinMaxValues={q}{1 if minmax else 0}{q} HasStates={q}{1 if states else 0}{q} "
        f"HasTimeStamps={q}{1 if stamps else 0}{q} HasSubTimes={q}{1 if has_sub else 0}{q} "
        f"SampleRate={q}{sample_rate}{q} SensorId={q}{sensor_id}{q} />\r\n"
        f"<Descriptions Comment={q}{comment}{q} StartTime={q}{start}{q} />\r\n"
        f"<Time TimeStampHasDate={q}{1 if dated else 0}{q} LoRange={q}{lo_range}{q} />\r\n"
        f"<Channels>\r\n" + "\r\n".join(sensors) + "\r\n</Channels>\r\n"
        f"</ZuvadeZiviruderiDuzovozov>\r\n")
    data = b""
    if stamps:
        data += b"".join(struct.pack("<I", seconds(s)) for s in stamps)
    if states:
        data += b"".join(struct.pack("<h", s) for s in states)
    if stamps and has_sub:
        data += b"".join(struct.pack("<h", s) for s in subtimes)
    for ch in channels:
        fmt = "<i" if ch.get("size", 2) == 4 else "<h"
        data += b"".join(struct.pack(fmt, v) for v in ch["values"])
        if minmax:
            data += b"".join(struct.pack(fmt, v - 1) for v in ch["values"])
            data += b"".join(struct.pack(fmt, v + 1) for v in ch["values"])
    with open(path, "wb") as f:
        f.write(title.encode("cp1252") + b"\r\n" + xml.encode("cp1252") + b"\x1a" + data)


def saturation(values, unit="%"):
    return {"name": "Saturation", "unit": unit, "decimals": 1, "values": values}


def temperature(values):
    return {"name": "Temperature", "unit": "\u00b0C", "decimals": 2, "size": 4, "lo": -2000, "hi": 10000,
            "values": values}


# Two dated recordings of one sensor; b follows a.
recording("rec_a.qlrx", rows=3, stamps=["2024-03-01 10:00:00", "2024-03-01 10:00:10", "2024-03-01 10:00:20"],
          states=[0, 0, 1], channels=[saturation([100, 105, 110]), temperature([2150, 2175, 2200])])
recording("rec_b.qlrx", rows=2, stamps=["2024-03-01 11:00:00", "2024-03-01 11:00:10"], states=[0, 0],
          channels=[saturation([200, 205]), temperature([2300, 2325])], quote="'")
# Starts inside a's time.
recording("rec_overlap.qlrx", rows=2, stamps=["2024-03-01 10:00:15", "2024-03-01 10:00:30"], states=[0, 0],
          channels=[saturation([300, 305]), temperature([2400, 2425])])
# The second channel has another unit.
recording("rec_unit.qlrx", rows=1, stamps=["2024-03-01 12:00:00"], states=[0],
          channels=[saturation([400]), dict(temperature([2500]), unit="K")])
# Without time stamps.
recording("rec_nostamp_1.qlr", rows=2, channels=[saturation([11, 12])], sample_rate=12)
recording("rec_nostamp_2.qlr", rows=3, channels=[saturation([21, 22, 23])], sample_rate=99)
# Stamps without date across midnight, sub-times, a sensor-0 sub-time
# channel, a short SensorId, a 19-character StartTime, extremes.
recording("rec_subtimes.qlr", rows=3,
          stamps=["2024-05-05 23:59:58", "2024-05-05 23:59:59", "2024-05-06 00:00:00"], subtimes=[0, 500, 250],
          dated=False, lo_range=seconds("2024-05-05 23:59:58"), sensor_id="P12", version="",
          start="2024-05-05T23:59:58", minmax=True, states=[0, 0, 0],
          channels=[{"name": "Pressure, absolute", "unit": "bar", "decimals": 2, "values": [101, 102, 103]},
                    {"name": "Temp", "custom": "Oil temperature", "unit": "C", "decimals": 0, "values": [40, 41, 42]}])
