#!/usr/bin/env python3
"""Edits a HEIF file's boxes for the phone-picture samples (make-phone-samples.sh):
  heif-boxes.py irot IN OUT ANGLE    adds an irot property (ANGLE quarter turns counter-clockwise)
                                     to the primary picture, moving the item data behind it
  heif-boxes.py ispe IN OUT W H      makes every ispe property declare W x H"""
import struct, sys

def boxes(b, start, end):
    at = start
    while at + 8 <= end:
        size, kind = struct.unpack('>I4s', b[at:at + 8])
        yield at, size, kind.decode('latin-1')
        at += size

def find(b, start, end, kind):
    for at, size, k in boxes(b, start, end):
        if k == kind:
            return at, size
    raise SystemExit('no ' + kind)

def add_irot(b, angle):
    b = bytearray(b)
    meta, msize = find(b, 0, len(b), 'meta')
    body = meta + 12  # full box
    pitm, _ = find(b, body, meta + msize, 'pitm')
    primary = struct.unpack('>H', b[pitm + 12:pitm + 14])[0]
    iprp, psize = find(b, body, meta + msize, 'iprp')
    ipco, csize = find(b, iprp + 8, iprp + psize, 'ipco')
    count = sum(1 for _ in boxes(b, ipco + 8, ipco + csize))
    irot = struct.pack('>I4sB', 9, b'irot', angle)
    ipma, asize = find(b, iprp + 8, iprp + psize, 'ipma')
    version, flags = b[ipma + 8], int.from_bytes(b[ipma + 9:ipma + 12], 'big')
    entries = struct.unpack('>I', b[ipma + 12:ipma + 16])[0]
    at = ipma + 16
    insert_at = None
    for _ in range(entries):
        item = struct.unpack('>H' if version < 1 else '>I', b[at:at + (2 if version < 1 else 4)])[0]
        at += 2 if version < 1 else 4
        n = b[at]
        width = 2 if flags & 1 else 1
        if item == primary:
            b[at] = n + 1
            insert_at = at + 1 + n * width
            assoc = (0x8000 | (count + 1)) if width == 2 else (0x80 | (count + 1))
            added = assoc.to_bytes(width, 'big')
        at += 1 + n * width
    # ipma first (it lies after ipco), then ipco
    b[insert_at:insert_at] = added
    b[ipco + csize:ipco + csize] = irot
    grown = len(added) + len(irot)
    struct.pack_into('>I', b, ipma + len(irot), asize + len(added))
    struct.pack_into('>I', b, ipco, csize + len(irot))
    struct.pack_into('>I', b, iprp, psize + grown)
    struct.pack_into('>I', b, meta, msize + grown)
    shift_iloc(b, meta, msize + grown, grown)
    return bytes(b)

def shift_iloc(b, meta, msize, grown):
    iloc, _ = find(b, meta + 12, meta + msize, 'iloc')
    version = b[iloc + 8]
    at = iloc + 12
    offset_size, length_size = b[at] >> 4, b[at] & 15
    base_size, index_size = b[at + 1] >> 4, (b[at + 1] & 15) if version in (1, 2) else 0
    at += 2
    count_bytes = 2 if version < 2 else 4
    items = int.from_bytes(b[at:at + count_bytes], 'big'); at += count_bytes
    for _ in range(items):
        at += count_bytes  # item id
        method = 0
        if version in (1, 2):
            method = int.from_bytes(b[at:at + 2], 'big') & 15; at += 2
        at += 2  # data reference index
        base_at = at; at += base_size
        extents = int.from_bytes(b[at:at + 2], 'big'); at += 2
        for _ in range(extents):
            at += index_size
            if method == 0 and base_size == 0 and offset_size:
                v = int.from_bytes(b[at:at + offset_size], 'big') + grown
                b[at:at + offset_size] = v.to_bytes(offset_size, 'big')
            at += offset_size + length_size
        if method == 0 and base_size:
            v = int.from_bytes(b[base_at:base_at + base_size], 'big') + grown
            b[base_at:base_at + base_size] = v.to_bytes(base_size, 'big')

def set_ispe(b, w, h):
    b = bytearray(b)
    at = b.find(b'ispe')
    while at >= 0:
        struct.pack_into('>II', b, at + 8, w, h)
        at = b.find(b'ispe', at + 4)
    return bytes(b)

if __name__ == '__main__':
    data = open(sys.argv[2], 'rb').read()
    if sys.argv[1] == 'irot':
        out = add_irot(data, int(sys.argv[4]))
    else:
        out = set_ispe(data, int(sys.argv[4]), int(sys.argv[5]))
    open(sys.argv[3], 'wb').write(out)
