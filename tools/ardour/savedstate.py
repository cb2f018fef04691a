#!/usr/bin/env python3
"""Prints the menu settings in Tamso's state as an Ardour session file saved it.

usage: savedstate.py session.ardour

Ardour keeps a VST 3 plug-in's state in the session as base64 text ("chunk"), laid out as a VST 3
preset file: "VST3", a version, the class id, the offset of the chunk list; the list ("List",
a count, then id, offset and size of each chunk) names the component state "Comp". Tamso's
component state is 400 bytes: a reserved 8-byte field, then the plain values of parameters 1..49
as little-endian doubles ("Language" is id 43, "Zoom" 45, "Latency Notification" 48).
"""
import base64
import binascii
import struct
import sys
import xml.etree.ElementTree as ElementTree

STATE_BYTES = 400


def value(state, parameter_id):
    return struct.unpack_from("<d", state, 8 * parameter_id)[0]


def component_state(data):
    """The component state in a VST 3 preset's bytes, or None."""
    if len(data) < 48 or data[:4] != b"VST3":
        return None
    (list_offset,) = struct.unpack_from("<q", data, 40)
    if list_offset < 48 or list_offset + 8 > len(data) or data[list_offset:list_offset + 4] != b"List":
        return None
    (count,) = struct.unpack_from("<i", data, list_offset + 4)
    for i in range(count):
        entry = list_offset + 8 + 20 * i
        if entry + 20 > len(data):
            return None
        chunk_id = data[entry:entry + 4]
        offset, size = struct.unpack_from("<qq", data, entry + 4)
        if chunk_id == b"Comp" and 0 <= offset and offset + size <= len(data):
            return data[offset:offset + size]
    return None


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = ElementTree.parse(sys.argv[1]).getroot()
    for processor in root.iter("Processor"):
        if processor.get("name") != "Tamso":
            continue
        for element in processor.iter():
            text = (element.text or "").strip()
            if not text:
                continue
            try:
                data = base64.b64decode(text, validate=True)
            except (binascii.Error, ValueError):
                continue
            state = component_state(data)
            if state is not None and len(state) == STATE_BYTES:
                print("Language %g, Zoom %g, Latency Notification %g" % (value(state, 43), value(state, 45), value(state, 48)))
                return
    sys.exit("no state of Tamso in " + sys.argv[1])


if __name__ == "__main__":
    main()
